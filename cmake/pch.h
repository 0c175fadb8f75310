// Headers nearly every file of the program includes, compiled once per target
// so that each file does not parse them again.
#pragma once

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#if __has_include(<QWidget>)
#include <QBoxLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QWidget>
#endif

#if __has_include(<gtest/gtest.h>) && defined(QV_PCH_TESTS)
#include <gtest/gtest.h>
#endif
