/*
 * Loads the slip's text file into the global lines that slips print. Carrega_Texto reads the file
 * up to a size limit, decodeTextFile decodes it as UTF-8 or falls back to Windows-1252, and
 * linhasDoTexto splits the result into at most LinhasDoTexto lines of at most ColunasDoTexto
 * characters, then adds the non-empty extra lines after one line left free. The busy indicator is
 * set on entry and cleared on each way out.
 */
#include "bank/TextoBoleto.h"

#include "bank/BankFields.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

namespace bank {

QString decodeTextFile(const QByteArray &bytes)
{
    // Stateless decoding makes any invalid byte sequence an error, and then the whole file is read
    // again as Windows-1252; a UTF-8 byte order mark is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return bankfields::fromCp1252(bytes);
}

Linhas linhasDoTexto(const QString &text, const std::array<QString, 4> &extras)
{
    Linhas linhas;
    int n = 0;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (n < LinhasDoTexto && start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        linhas[n++] = text.mid(start, end - start).left(ColunasDoTexto);
        // A "\r\n" pair ends one line only, while a lone "\r" or "\n" each ends a line, so
        // "a\n\nb" gives "a", an empty line and "b".
        if (end < size && text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n')
            ++end;
        start = end + 1;
    }
    // Starting at n + 1 leaves one line free between the text and the extras; extras that find no
    // room are dropped.
    int k = n + 1;
    for (const QString &extra : extras) {
        if (extra.isEmpty())
            continue;
        if (k >= int(linhas.size()))
            break;
        linhas[k++] = extra;
    }
    return linhas;
}

} // namespace bank

bool Carrega_Texto(const QString &extra1, const QString &extra2, const QString &extra3,
                   const QString &extra4)
{
    ui::setBusy(true);
    QFile file(gArquivoTexto);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::setBusy(false);
        return false;
    }
    // Only the first 118 lines count: a file chosen by mistake is read only
    // up to a limit, cut after its last whole line so no character is split.
    constexpr qint64 Limite = 4 * 1024 * 1024;
    QByteArray bytes = file.read(Limite);
    const bool failed = file.error() != QFileDevice::NoError;
    // A short or failed read is left as it is; a failed read returns false and keeps gLinhas
    // unchanged.
    if (!failed && !file.atEnd()) {
        const qsizetype fim = std::max(bytes.lastIndexOf('\n'), bytes.lastIndexOf('\r'));
        if (fim >= 0)
            bytes.truncate(fim + 1);
    }
    file.close();
    if (!failed)
        gLinhas =
            bank::linhasDoTexto(bank::decodeTextFile(bytes), {extra1, extra2, extra3, extra4});
    ui::setBusy(false);
    return !failed;
}
