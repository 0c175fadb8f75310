/*
 * Checks that the text is all ASCII digits, encodes it as Interleaved 2 of 5 in a libzint symbol
 * that ZBarcode_Delete frees when the function returns, and reads the symbol's first row back as
 * '1'/'0' characters; any failure gives an empty string.
 */
#include "platform/report/Barcode.h"

#include <memory>
#include <zint.h>

namespace report {

QString interleaved2of5(const QString &digits)
{
    if (digits.isEmpty())
        return {};
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return {};
    std::unique_ptr<zint_symbol, decltype(&ZBarcode_Delete)> symbol(ZBarcode_Create(),
                                                                    &ZBarcode_Delete);
    if (!symbol)
        return {};
    symbol->symbology = BARCODE_C25INTER;
    const QByteArray data = digits.toLatin1();
    const int result = ZBarcode_Encode(
        symbol.get(), reinterpret_cast<const unsigned char *>(data.constData()), int(data.size()));
    if (result >= ZINT_ERROR || symbol->rows < 1)
        return {};
    // The modules of a row are kept one bit each, lowest bit first.
    QString bars;
    bars.reserve(symbol->width);
    for (int x = 0; x < symbol->width; ++x)
        bars += ((symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1) ? u'1' : u'0';
    return bars;
}

} // namespace report
