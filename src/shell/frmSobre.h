#pragma once

#include <QDialog>
#include <QStringList>

class QFrame;
class QLabel;
class QPushButton;

// The about box: the product, its description and version, and a button that
// starts the system's information tool.
class frmSobre : public QDialog
{
    Q_OBJECT
public:
    explicit frmSobre(QWidget *parent = nullptr);

    // Shows the box, modeless; choosing it again while it is open brings the
    // same box forward. It goes away when closed.
    static frmSobre *mostra(QWidget *parent = nullptr);

    // The system-information tools tried in turn (no registry here: the
    // first one installed is started).
    static QStringList ferramentas;

    QLabel *lblTitle = nullptr;
    QLabel *lblDescription = nullptr;
    QLabel *lblVersion = nullptr;
    QLabel *Image1 = nullptr;
    QFrame *Line1 = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdSysInfo = nullptr;

    void Informacoes_Adicionais();
};
