/*
 * About box showing the program icon, name and description, and the version built from
 * VersaoMaior, VersaoMenor and VersaoRevisao, at a fixed size. mostra keeps at most one box open
 * and lets it delete itself on close. The extra-information button starts the first tool in
 * ferramentas found on the search path, or says that system information is unavailable.
 */
#include "shell/frmSobre.h"

#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>

// Tried in this order; the list is public and static, so it can be changed before the button is
// pressed.
QStringList frmSobre::ferramentas{QStringLiteral("hardinfo"), QStringLiteral("kinfocenter")};

frmSobre::frmSobre(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSobre"));
    setWindowTitle(QStringLiteral("Sobre o Quintavela"));
    // No context-help button in the title bar.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The style's stock computer icon, at 48 by 48 pixels.
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    lblTitle = new QLabel(QStringLiteral("Quintavela"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    // Title at 1.6 times the default size and bold; e.g. 10 pt becomes 16 pt.
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    lblTitle->setFont(big);
    lblDescription = new QLabel(QStringLiteral("Sistema de Gerenciamento de Condomínios"), this);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblVersion = new QLabel(this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    Line1 = new QFrame(this);
    Line1->setObjectName(QStringLiteral("Line1"));
    Line1->setFrameShape(QFrame::HLine);
    Line1->setFrameShadow(QFrame::Sunken);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&Informações Adicionais..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    // Not auto-default, so Enter goes to the default OK button.
    cmdSysInfo->setAutoDefault(false);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(lblTitle, 0, 1);
    grid->addWidget(lblDescription, 1, 1);
    grid->addWidget(lblVersion, 2, 1);
    grid->addWidget(Line1, 3, 0, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    grid->addLayout(buttons, 4, 0, 1, 2);

    // e.g. 3, 1 and 12 give "Versão 3.1.12".
    lblVersion->setText(
        QStringLiteral("Versão %1.%2.%3").arg(VersaoMaior).arg(VersaoMenor).arg(VersaoRevisao));

    // OK is the default button and, through the dialog's Escape, the cancel one.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmSobre::Informacoes_Adicionais);
    // Sized to its contents once, then fixed so it cannot be resized.
    adjustSize();
    setFixedSize(sizeHint());
}

frmSobre *frmSobre::mostra(QWidget *parent)
{
    // One box at a time, as every window the menus open.
    static QPointer<frmSobre> aberta;
    if (!aberta) {
        aberta = new frmSobre(parent);
        aberta->setAttribute(Qt::WA_DeleteOnClose);
    }
    aberta->show();
    aberta->raise();
    aberta->activateWindow();
    return aberta;
}

void frmSobre::Informacoes_Adicionais()
{
    for (const QString &name : ferramentas) {
        // findExecutable searches the system path and gives an empty string when the tool is not
        // installed.
        const QString program = QStandardPaths::findExecutable(name);
        // Started detached so it outlives the box; a failed start moves on to the next tool.
        if (!program.isEmpty() && QProcess::startDetached(program, {}))
            return;
    }
    // Reached when no tool was found or none could be started.
    ui::msgBox(QStringLiteral("System Information Is Unavailable At This Time"));
}
