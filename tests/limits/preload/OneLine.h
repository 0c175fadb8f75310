#pragma once

#include <QString>

// A text on one line of the error output, as the box answerer tells it and
// the tests read it: a line break, a backslash, an invisible character and
// half of a character beyond 16 bits by their code ("\u200b").
inline QString onOneLine(const QString &text)
{
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            line += c;
            line += text.at(++i);
        } else if (c.isSurrogate() || c == u'\\' || (!c.isPrint() && c != u' ')) {
            line += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            line += c;
        }
    }
    return line;
}
