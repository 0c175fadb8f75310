#pragma once

#include <QLineEdit>
#include <QString>
#include <QVector>

namespace ui {

// A text field with an edit mask. Its masked text holds the mask's literal
// characters and the prompt "_" in every position not typed, exactly as it is
// stored ("_____-___", "12345-678", "12_45-6_8").
//
// Mask characters: "#" and "9" a digit, "?" a letter, "A" and "a" a letter or
// digit, "&" and "C" any character, ">" upper-cases and "<" lower-cases what
// follows, "\" makes the next character a literal. Every other character is a
// literal. Positions may be left untyped anywhere (gaps are kept).
class MaskedEdit : public QLineEdit
{
    Q_OBJECT
public:
    static constexpr QChar Prompt = u'_';

    explicit MaskedEdit(QWidget *parent = nullptr);
    explicit MaskedEdit(const QString &mask, QWidget *parent = nullptr);

    // Sets the mask and empties the field (an old text does not fit a new mask).
    void setEditMask(const QString &mask);
    QString editMask() const { return m_mask; }

    // The stored form: literals and prompts included.
    QString maskedText() const;
    // Accepts the stored form ("12345-678", "_____-___") or the bare typed
    // characters ("12345678"); "_" marks an untyped position.
    void setMaskedText(const QString &text);
    // The typed characters alone, without literals and prompts.
    QString clipText() const;
    // The masked text of an untouched field ("_____-___").
    QString emptyText() const;
    // True when no position has been typed.
    bool isEmpty() const;
    // Puts the field back to its empty masked text.
    void clearToPrompts();

private:
    QString m_mask;
    QVector<bool> m_placeholder; // per shown position: typed (true) or literal
};

} // namespace ui
