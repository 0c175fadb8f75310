#pragma once

#include <QString>
#include <QStringView>

namespace report {

// A printed line of parts joined by separators: a separator prints only
// between two parts that are not blank, so an empty part takes its separator
// with it and the line never begins or ends with one ("Rio - RJ", "RJ",
// "Rio", never " - RJ" or "Rio - "). The one joiner of every print that
// joins parts: the templates' separators ("{cidade}{| - |}{uf}") and the
// lines the program composes (addresses, "Agência/Código do cedente").
class JoinedLine
{
public:
    // The separator before the next part; a later one, before any part
    // came, takes its place (the separator goes with the part after it).
    JoinedLine &separator(QStringView text);
    // A part as it stands; a blank one prints nothing.
    JoinedLine &part(const QString &text);
    // Fixed text (a label, a literal): printed as it stands, after a
    // separator waiting between two parts.
    JoinedLine &text(const QString &text);
    // A part, trimmed, after its separator.
    JoinedLine &add(QStringView separator, const QString &part);

    // Whether a part has been printed.
    bool hasParts() const { return m_parts; }
    QString line() const { return m_line; }

private:
    void flush();

    QString m_line;
    QString m_pending;
    bool m_parts = false;
};

} // namespace report
