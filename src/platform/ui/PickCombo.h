#pragma once

#include <QComboBox>

namespace ui {

// A choose-only drop-down list that may also show no choice at all. Clearing
// the window's fields empties it, where a plain combo box keeps its choice.
class PickCombo : public QComboBox
{
    Q_OBJECT
public:
    explicit PickCombo(QWidget *parent = nullptr) : QComboBox(parent) { setEditable(false); }

    void clearChoice() { setCurrentIndex(-1); }
};

} // namespace ui
