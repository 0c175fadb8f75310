/*
 * Login dialog: Confere checks the typed name and password through Confere_Login, and the dialog
 * is accepted for an administrator or an ordinary user. A refusal shows a message and clears both
 * fields, and the third refusal rejects the dialog; an empty entry only clears them. The OK button
 * starts the check, and so does reaching OK with Tab, which the window kit also gives to Enter,
 * through the event filter.
 */
#include "shell/frmSenha.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PasswordField.h"
#include "platform/ui/WindowKit.h"
#include "shell/Sessao.h"

#include <QDate>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

frmSenha::frmSenha(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSenha"));
    setWindowTitle(QStringLiteral("Quintavela - Controle de Acesso"));
    setModal(true);

    auto *grid = new QGridLayout(this);
    auto *label1 = new QLabel(QStringLiteral("Nome:"), this);
    txtlogin = new QLineEdit(this);
    txtlogin->setObjectName(QStringLiteral("txtlogin"));
    // Field lengths follow TamanhoLogin and TamanhoSenha; the width below leaves room for six more
    // average characters, e.g. a limit of 10 gives 16 character widths.
    txtlogin->setMaxLength(TamanhoLogin);
    // Wide enough to show a whole name of that length.
    txtlogin->setMinimumWidth(txtlogin->fontMetrics().averageCharWidth() * (TamanhoLogin + 6));
    label1->setBuddy(txtlogin);
    auto *label2 = new QLabel(QStringLiteral("Senha:"), this);
    txtsenha = new QLineEdit(this);
    txtsenha->setObjectName(QStringLiteral("txtsenha"));
    txtsenha->setMaxLength(TamanhoSenha);
    ui::makePasswordField(txtsenha);
    label2->setBuddy(txtsenha);
    cmdOk = new QPushButton(QStringLiteral("&OK"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    // Not auto-default, so Enter in a field is not taken as a click on OK; Enter moves the focus
    // instead, and the check starts from that focus change.
    cmdOk->setAutoDefault(false);
    cmdcancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    cmdcancelar->setObjectName(QStringLiteral("cmdcancelar"));
    cmdcancelar->setAutoDefault(false);
    // The system date in the locale's short format, read once when the window is built.
    lblDatasys = new QLabel(QStringLiteral("Data do Sistema: ")
                                + QLocale().toString(QDate::currentDate(), QLocale::ShortFormat),
                            this);
    lblDatasys->setObjectName(QStringLiteral("lblDatasys"));

    grid->addWidget(label1, 0, 0);
    grid->addWidget(txtlogin, 0, 1);
    grid->addWidget(label2, 1, 0);
    grid->addWidget(txtsenha, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdcancelar);
    grid->addLayout(buttons, 2, 0, 1, 2);
    grid->addWidget(lblDatasys, 3, 0, 1, 2);
    // Tab order is name, password, OK, Cancelar, so leaving the password with Tab or Enter lands
    // on OK and starts the check.
    setTabOrder(txtlogin, txtsenha);
    setTabOrder(txtsenha, cmdOk);
    setTabOrder(cmdOk, cmdcancelar);

    // Enter moves on as Tab does, and no field takes a double quote.
    new ui::WindowKit(this);
    // The dialog watches the focus events of OK through eventFilter.
    cmdOk->installEventFilter(this);
    connect(cmdOk, &QPushButton::clicked, this, &frmSenha::Confere);
    connect(cmdcancelar, &QPushButton::clicked, this, &QDialog::reject);
    txtlogin->setFocus();
}

bool frmSenha::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the password box moves the focus to OK, which checks at once.
    if (watched == cmdOk && event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus given by mouse or by code does not count: a click already runs Confere through
        // clicked, so one click never checks twice.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            QMetaObject::invokeMethod(this, &frmSenha::Confere, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}

void frmSenha::limpa()
{
    txtlogin->clear();
    txtsenha->clear();
    txtlogin->setFocus();
}

void frmSenha::Confere()
{
    // A queued check that arrives after the dialog was accepted or hidden does nothing.
    if (result() == QDialog::Accepted || !isVisible())
        return;
    ResultadoLogin r;
    try {
        r = Confere_Login(txtlogin->text(), txtsenha->text());
    } catch (const db::DbError &e) {
        ui::msgCritical(e.text(), QStringLiteral("Erro"));
        limpa();
        return;
    }
    switch (r) {
    case ResultadoLogin::Administrador:
    case ResultadoLogin::Usuario: accept(); return;
    // An empty entry clears the fields without counting a failure.
    case ResultadoLogin::Vazio: limpa(); return;
    case ResultadoLogin::Recusado:
        ui::msgCritical(QStringLiteral("Usuário não cadastrado ou senha não confere !"),
                        QStringLiteral("Controle de Acesso"));
        // Refusals count for the life of this dialog and are never reset here; after two refusals,
        // the next one ends the login with reject.
        ++m_falhas;
        limpa();
        if (m_falhas >= 3)
            reject();
        return;
    }
}
