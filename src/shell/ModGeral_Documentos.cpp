// Document checks and the procedures that act on a window's fields.

#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// Any character that is not an ASCII digit counts as 0, so a letter or a punctuation mark adds
// nothing to the sums instead of failing the check.
int digitValue(QChar c)
{
    return (c >= u'0' && c <= u'9') ? c.unicode() - u'0' : 0;
}

// Appends the two check digits to the first (length - 2) characters and
// compares with the number as typed. Weights run from the last character
// towards the first from 2 upwards; for a CGC they start again after 9.
bool checkDigits(const QString &numero, int length, bool restartAfterNine)
{
    // Only the trimmed length is checked here; the final comparison is against the input as typed,
    // so surrounding blanks still make it fail.
    if (numero.trimmed().size() != length)
        return false;
    QString work = numero.left(length - 2);
    // Worked CPF example, 111444777 plus its two digits: weights 2..10 from the right give
    // 7·2+7·3+7·4+4·5+4·6+4·7+1·8+1·9+1·10 = 162, and 11 − 162 mod 11 = 3; then 1114447773 with
    // weights 2..11 gives 204, and 11 − 6 = 5, so 11144477735 passes.
    for (int round = 0; round < 2; ++round) {
        work = work.trimmed();
        int sum = 0;
        for (int i = int(work.size()) - 1, k = 0; i >= 0; --i, ++k)
            sum += (restartAfterNine ? 2 + k % 8 : 2 + k) * digitValue(work.at(i));
        // 11 − sum mod 11 lies in 1..11; remainders 0 and 1 give 11 and 10, and both become the
        // digit 0.
        int digit = 11 - sum % 11;
        if (digit >= 10)
            digit = 0;
        work += QString::number(digit);
    }
    return work == numero;
}

// The controls of a window, without the inner parts of composite controls
// (the edit line of a combo box, the cells of a list) nor popups.
QList<QWidget *> controlsOf(QWidget *janela)
{
    QList<QWidget *> out;
    if (!janela)
        return out;
    // findChildren searches every level below the window, which is why the parts of composite
    // controls are filtered out below.
    const QList<QWidget *> all = janela->findChildren<QWidget *>();
    for (QWidget *w : all) {
        // Skips widgets that belong to another top-level window, such as popups or dialogs
        // parented here.
        if (w->window() != janela->window())
            continue;
        bool inner = false;
        // Walks up only as far as janela; the first composite ancestor found marks the widget as
        // an inner part.
        for (QWidget *p = w->parentWidget(); p && p != janela; p = p->parentWidget()) {
            if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p)
                || qobject_cast<QAbstractItemView *>(p) || qobject_cast<QLineEdit *>(p)) {
                inner = true;
                break;
            }
        }
        if (!inner)
            out << w;
    }
    return out;
}

bool isTextBox(QWidget *w)
{
    // Masked and numeric edits are excluded, so Preenche_Brancos never writes a blank into them.
    return qobject_cast<QLineEdit *>(w) && !qobject_cast<ui::MaskedEdit *>(w)
           && !qobject_cast<ui::NumberEdit *>(w);
}

void setBackground(QWidget *w, bool enabled)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base,
               enabled ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button));
    w->setPalette(p);
}

} // namespace

bool Valida_CPF(const QString &cpf)
{
    // A wrong length returns false with no message; only bad check digits show the error box.
    if (cpf.trimmed().size() != 11)
        return false;
    if (checkDigits(cpf, 11, false))
        return true;
    ui::msgBox(QStringLiteral("CPF Inválido !"), ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
               QStringLiteral("Erro"));
    return false;
}

bool Valida_CGC(const QString &cgc)
{
    if (cgc.trimmed().size() != 14)
        return false;
    if (checkDigits(cgc, 14, true))
        return true;
    ui::msgBox(QStringLiteral("CGC Inválido !"), ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
               QStringLiteral("Erro"));
    return false;
}

bool Valida_UF(const QString &uf)
{
    // An empty UF is rejected without querying the database.
    if (uf.isEmpty())
        return false;
    try {
        db::Connection c(gConexaoSistema);
        // True only when a matching row exists; a database error shows its text and counts as
        // invalid.
        return c.first(QStringLiteral("SELECT UF FROM Estados WHERE UF = ?"), {uf}).has_value();
    } catch (const db::DbError &e) {
        ui::msgBox(e.text(), ui::Buttons::Ok, ui::Icon::Critical, std::nullopt,
                   QStringLiteral("Erro"));
        return false;
    }
}

void Limpa_Campos(QWidget *janela)
{
    for (QWidget *w : controlsOf(janela)) {
        if (auto *l = qobject_cast<QLabel *>(w)) {
            // Labels lose only their picture; their text is kept.
            if (!l->pixmap().isNull())
                l->setPixmap(QPixmap());
        } else if (auto *t = qobject_cast<QTabWidget *>(w)) {
            t->setCurrentIndex(0);
        } else if (auto *c = qobject_cast<QCheckBox *>(w)) {
            c->setChecked(false);
        } else if (auto *d = qobject_cast<ui::DateEdit *>(w)) {
            // Dates in the MesAno format keep their value.
            if (d->format() != ui::DateEdit::Format::MesAno)
                d->setDate(QDate());
        } else if (auto *n = qobject_cast<ui::NumberEdit *>(w)) {
            n->setValue(0);
        } else if (qobject_cast<ui::MaskedEdit *>(w)) {
            // masked fields are cleared by each window, with their own mask
        } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
            e->clear();
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            p->clear();
        } else if (auto *x = qobject_cast<QTextEdit *>(w)) {
            x->clear();
        } else if (auto *k = qobject_cast<ui::PickCombo *>(w)) {
            k->clearChoice();
        }
    }
}

void Habilita_Campos(QWidget *janela, bool habilita)
{
    for (QWidget *w : controlsOf(janela)) {
        if (qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w)
            || qobject_cast<QTabWidget *>(w)) {
            // Radio buttons, check boxes and tabs are only enabled or disabled; their background
            // is left alone.
            w->setEnabled(habilita);
        } else if (qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
                   || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
            w->setEnabled(habilita);
            // Text inputs and combo boxes also change background colour, so a read-only state is
            // visible.
            setBackground(w, habilita);
        }
    }
}

void Preenche_Brancos(QWidget *janela)
{
    const QString blank = QStringLiteral(" ");
    for (QWidget *w : controlsOf(janela)) {
        if (isTextBox(w)) {
            auto *e = static_cast<QLineEdit *>(w);
            // Only empty fields get the single blank; fields that hold text are untouched.
            if (e->text().isEmpty())
                e->setText(blank);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w)) {
            if (p->toPlainText().isEmpty())
                p->setPlainText(blank);
        } else if (auto *x = qobject_cast<QTextEdit *>(w)) {
            if (x->toPlainText().isEmpty())
                x->setPlainText(blank);
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Non-editable combo boxes are skipped, since their text comes from their items.
            if (c->isEditable() && c->currentText().isEmpty())
                c->setEditText(blank);
        }
    }
}

void Seleciona_Texto(QWidget *)
{
    // The parameter is ignored: the text that gets selected is in whichever widget has focus, in
    // any window.
    ui::selectWholeText(QApplication::focusWidget());
}
