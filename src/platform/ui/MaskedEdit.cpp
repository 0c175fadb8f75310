/*
 * Translates this widget's own mask language into a Qt input mask whose blank character is the
 * prompt "_", and records for each shown position whether it is a typed placeholder or a literal.
 * setEditMask builds that record, and clipText and emptyText depend on it. clipText walks the
 * record alongside displayText to drop literals and prompts. emptyText walks it alongside the mask
 * to rebuild the untouched form. With an empty mask the field behaves as a plain QLineEdit, and
 * each method falls back to text().
 */
#include "platform/ui/MaskedEdit.h"

namespace ui {

namespace {
// Characters that Qt's own mask language reads as placeholders or directives;
// as literals of our masks they must be escaped.
bool isQtMaskCharacter(QChar c)
{
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    return special.contains(c);
}
} // namespace

MaskedEdit::MaskedEdit(QWidget *parent) : QLineEdit(parent) {}

MaskedEdit::MaskedEdit(const QString &mask, QWidget *parent) : QLineEdit(parent)
{
    setEditMask(mask);
}

void MaskedEdit::setEditMask(const QString &mask)
{
    m_mask = mask;
    m_placeholder.clear();
    if (mask.isEmpty()) {
        setInputMask(QString());
        clear();
        return;
    }
    QString qt;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        // Lower-case Qt mask characters are optional positions, which is what lets gaps stay
        // untyped anywhere in the field.
        case u'#':
        case u'9':
            qt += u'0';
            // m_placeholder gets exactly one entry per shown position, so its indexes line up with
            // displayText.
            m_placeholder << true;
            break;
        case u'?':
            qt += u'a';
            m_placeholder << true;
            break;
        case u'A':
        case u'a':
            qt += u'n';
            m_placeholder << true;
            break;
        case u'&':
        case u'C':
            qt += u'x';
            m_placeholder << true;
            break;
        case u'>':
        // Case markers pass through to Qt but occupy no shown position, so they add no
        // m_placeholder entry.
        case u'<': qt += c; break;
        case u'\\':
            // A trailing backslash with nothing after it is dropped and adds no position.
            if (i + 1 < mask.size()) {
                ++i;
                qt += u'\\';
                qt += mask.at(i);
                m_placeholder << false;
            }
            break;
        default:
            // Example: for the mask "#-H", 'H' is in Qt's set, so it becomes "0-\H" with entries
            // true, false, false.
            if (isQtMaskCharacter(c))
                qt += u'\\';
            qt += c;
            m_placeholder << false;
            break;
        }
    }
    // The ";_" suffix makes "_" the character Qt shows in untyped positions.
    setInputMask(qt + u';' + Prompt);
    clearToPrompts();
}

QString MaskedEdit::maskedText() const
{
    return m_mask.isEmpty() ? text() : displayText();
}

void MaskedEdit::setMaskedText(const QString &value)
{
    if (m_mask.isEmpty()) {
        setText(value);
        return;
    }
    // Qt's mask treats the prompt character in the input as an untyped position.
    setText(value);
    setCursorPosition(0);
}

QString MaskedEdit::clipText() const
{
    if (m_mask.isEmpty())
        return text();
    const QString shown = displayText();
    QString out;
    // Example: with the mask "#####-###" and the shown text "12_45-6_8", this gives "124568".
    for (int i = 0; i < shown.size() && i < m_placeholder.size(); ++i)
        if (m_placeholder.at(i) && shown.at(i) != Prompt)
            out += shown.at(i);
    return out;
}

QString MaskedEdit::emptyText() const
{
    if (m_mask.isEmpty())
        return QString();
    QString out;
    int literal = 0;
    // Rebuild from the mask: literals in place, prompts elsewhere.
    for (int i = 0; i < m_mask.size(); ++i) {
        const QChar c = m_mask.at(i);
        if (c == u'>' || c == u'<')
            continue;
        if (c == u'\\') {
            if (i + 1 < m_mask.size()) {
                out += m_mask.at(++i);
                ++literal; // an escaped literal has its own shown position
            }
            continue;
        }
        // Despite its name, `literal` counts every shown position, placeholders included; value()
        // gives false past the end.
        const bool placeholder = m_placeholder.value(literal);
        out += placeholder ? Prompt : c;
        ++literal;
    }
    return out;
}

bool MaskedEdit::isEmpty() const
{
    return clipText().isEmpty();
}

void MaskedEdit::clearToPrompts()
{
    clear();
    setCursorPosition(0);
}

} // namespace ui
