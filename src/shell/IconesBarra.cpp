/*
 * Draws the toolbar and program icons with QPainter on a 24-unit grid. icone makes one transparent
 * pixmap per requested side, scales the painter so the grid fills it, and hands the painter to a
 * drawing routine. desenha builds one picture per IconeBarra value out of shared shapes (predio,
 * pessoa, linhas). traco sets the outline pen and the fill that most shapes start from. Pen and
 * brush carry over from one drawing call to the next, so each shape sets its own before it draws.
 */
#include "shell/IconesBarra.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
// One palette for the whole set.
const QColor Contorno(0x2e, 0x34, 0x36);
const QColor Azul(0x34, 0x65, 0xa4);
const QColor AzulClaro(0x72, 0x9f, 0xcf);
const QColor Janela(0xfc, 0xe9, 0x4f);
const QColor Papel(0xfa, 0xfa, 0xf8);
const QColor Cinza(0xba, 0xbd, 0xb6);
const QColor CinzaEscuro(0x88, 0x8a, 0x85);
const QColor Verde(0x4e, 0x9a, 0x06);
const QColor Laranja(0xf5, 0x79, 0x00);
const QColor Amarelo(0xed, 0xd4, 0x00);
const QColor Vermelho(0xcc, 0x00, 0x00);
const QColor Marrom(0x8f, 0x59, 0x02);

// Everything is drawn on a 24 x 24 grid and scaled to the size asked for.
void traco(QPainter &p, const QColor &fundo)
{
    // Every outline is one grid unit wide, so it scales with the icon: 2 pixels at 48.
    p.setPen(QPen(Contorno, 1.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fundo);
}

void predio(QPainter &p, const QRectF &r, const QColor &cor, int colunas, int andares)
{
    traco(p, cor);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(Janela);
    const qreal w = 2.2, h = 2.0;
    // The gaps are equal at both sides and between windows. Width 11 with 2 columns of 2.2 gives
    // (11 - 4.4) / 3 = 2.2.
    const qreal gapX = (r.width() - colunas * w) / (colunas + 1);
    for (int a = 0; a < andares; ++a)
        for (int c = 0; c < colunas; ++c)
            p.drawRect(QRectF(r.left() + gapX + c * (w + gapX), r.top() + 1.8 + a * 3.4, w, h));
    // This puts the outline pen back and fills the door in the outline colour. The door is drawn
    // last so it lies over the wall.
    traco(p, Contorno);
    p.drawRect(QRectF(r.center().x() - 1.2, r.bottom() - 3.5, 2.4, 3.5)); // the door
}

void pessoa(QPainter &p, qreal cx, qreal topo, qreal escala, const QColor &cor)
{
    traco(p, cor);
    QPainterPath ombros;
    const qreal base = topo + 15 * escala, largura = 6.5 * escala;
    ombros.moveTo(cx - largura, base);
    // Both control points sit 7 * escala below the top, so the curve rises into rounded shoulders
    // between the two base corners.
    ombros.cubicTo(cx - largura, topo + 7 * escala, cx + largura, topo + 7 * escala, cx + largura,
                   base);
    ombros.closeSubpath();
    p.drawPath(ombros);
    p.setBrush(QColor(0xfc, 0xaf, 0x3e)); // the face
    // The head is drawn after the shoulders so it covers their top edge.
    p.drawEllipse(QPointF(cx, topo + 3.5 * escala), 3.2 * escala, 3.2 * escala);
}

void linhas(QPainter &p, qreal x0, qreal x1, std::initializer_list<qreal> ys)
{
    // Flat caps end each line exactly at x0 and x1.
    p.setPen(QPen(CinzaEscuro, 1.0, Qt::SolidLine, Qt::FlatCap));
    for (qreal y : ys)
        p.drawLine(QPointF(x0, y), QPointF(x1, y));
}

void desenha(QPainter &p, IconeBarra qual)
{
    switch (qual) {
    case IconeBarra::Apartamentos: predio(p, QRectF(6.5, 2.5, 11, 19), Azul, 2, 4); break;
    case IconeBarra::Blocos:
        predio(p, QRectF(1.5, 8.5, 9, 13), AzulClaro, 2, 2);
        predio(p, QRectF(12.5, 2.5, 10, 19), Azul, 2, 4);
        break;
    case IconeBarra::Moradores:
        // The figure drawn second is painted over the first, so the orange one stands in front.
        pessoa(p, 15.5, 3, 1.0, Azul);
        pessoa(p, 8.5, 6.5, 1.0, Laranja);
        break;
    case IconeBarra::Veiculos: {
        traco(p, Vermelho);
        QPainterPath carro;
        carro.moveTo(1.5, 17.5);
        carro.lineTo(1.5, 12.5);
        carro.lineTo(5.5, 11.5);
        carro.lineTo(8.5, 6.5);
        carro.lineTo(16, 6.5);
        carro.lineTo(19.5, 11.5);
        carro.lineTo(22.5, 12.5);
        carro.lineTo(22.5, 17.5);
        carro.closeSubpath();
        p.drawPath(carro);
        p.setBrush(AzulClaro);
        // The windows keep the outline pen set by traco; only the fill changes.
        p.drawPolygon(
            QPolygonF({QPointF(7, 11.5), QPointF(9.2, 8), QPointF(11.5, 8), QPointF(11.5, 11.5)}));
        p.drawPolygon(
            QPolygonF({QPointF(13, 11.5), QPointF(13, 8), QPointF(15.3, 8), QPointF(17.8, 11.5)}));
        for (qreal x : {6.5, 17.5}) {
            // traco is called on each turn because otherwise the grey hub brush of the previous
            // wheel would fill the next tyre.
            traco(p, Contorno);
            p.drawEllipse(QPointF(x, 18), 3, 3);
            p.setBrush(Cinza);
            p.drawEllipse(QPointF(x, 18), 1.2, 1.2);
        }
        break;
    }
    case IconeBarra::MaoDeObra: {
        // A hard hat.
        traco(p, Amarelo);
        QPainterPath capacete;
        capacete.moveTo(4.5, 16.5);
        capacete.cubicTo(4.5, 5, 19.5, 5, 19.5, 16.5);
        capacete.closeSubpath();
        p.drawPath(capacete);
        // The brim is drawn after the dome so it covers the dome's flat base.
        p.drawRoundedRect(QRectF(2, 16, 20, 3.5), 1.5, 1.5);
        p.setBrush(QColor(0xc4, 0xa0, 0x00));
        p.drawRoundedRect(QRectF(10.5, 6.8, 3, 9.2), 1, 1);
        break;
    }
    case IconeBarra::PessoasJuridicas:
        // A briefcase.
        traco(p, Qt::NoBrush);
        p.setPen(QPen(Contorno, 1.6));
        // The handle is drawn first, with a thicker pen, so the case drawn next covers its lower
        // half.
        p.drawRoundedRect(QRectF(8.5, 3.5, 7, 5), 1.5, 1.5);
        traco(p, Marrom);
        p.drawRoundedRect(QRectF(1.5, 7.5, 21, 14), 2, 2);
        p.drawLine(QPointF(1.5, 13.5), QPointF(22.5, 13.5));
        p.setBrush(Amarelo);
        p.drawRect(QRectF(10.5, 12, 3, 3));
        break;
    case IconeBarra::Recibos: {
        traco(p, Papel);
        QPainterPath folha;
        folha.moveTo(4.5, 1.5);
        folha.lineTo(19.5, 1.5);
        folha.lineTo(19.5, 22);
        // The bottom edge is a zigzag of five teeth, each stepping 3 units left, from (18, 20.5)
        // to (4.5, 22).
        for (int i = 0; i < 5; ++i) {
            folha.lineTo(18 - i * 3, 20.5);
            folha.lineTo(16.5 - i * 3, 22);
        }
        folha.lineTo(4.5, 20.5);
        folha.closeSubpath();
        p.drawPath(folha);
        linhas(p, 7, 17, {5, 8, 11});
        QFont f;
        f.setPixelSize(9);
        f.setBold(true);
        p.setFont(f);
        // Text is drawn with the pen, not the brush, so the pen colour decides the colour of "R$".
        p.setPen(Verde);
        p.drawText(QRectF(6, 12, 13, 8), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("R$"));
        break;
    }
    case IconeBarra::Movimento: {
        // A ledger sheet and a pencil.
        traco(p, Papel);
        p.drawRect(QRectF(2.5, 2.5, 15, 19));
        linhas(p, 4, 16, {6.5, 10, 13.5, 17});
        p.setPen(QPen(Vermelho, 0.8));
        p.drawLine(QPointF(12, 3), QPointF(12, 21));
        // save and restore keep the shift and the 35-degree turn for the pencil alone.
        p.save();
        p.translate(18, 13);
        p.rotate(35);
        traco(p, Amarelo);
        // In the turned frame the pencil body runs from -9 to 4 along its axis, and the tip runs
        // from 4 to 7.5.
        p.drawRect(QRectF(-1.8, -9, 3.6, 13));
        p.setBrush(QColor(0xe9, 0xb9, 0x6e));
        p.drawPolygon(QPolygonF({QPointF(-1.8, 4), QPointF(1.8, 4), QPointF(0, 7.5)}));
        p.restore();
        break;
    }
    case IconeBarra::MudarUsuario: {
        pessoa(p, 9, 2, 1.05, Azul);
        // Two arrows, one each way: another user in place of this one.
        p.setPen(QPen(Verde, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(13.5, 15.5), QPointF(21.5, 15.5));
        p.drawPolyline(QPolygonF({QPointF(19, 13), QPointF(21.5, 15.5), QPointF(19, 18)}));
        p.drawLine(QPointF(13.5, 20.5), QPointF(21.5, 20.5));
        p.drawPolyline(QPolygonF({QPointF(16, 18), QPointF(13.5, 20.5), QPointF(16, 23)}));
        break;
    }
    case IconeBarra::AtivarCondominio:
        predio(p, QRectF(2.5, 2.5, 11, 19), Azul, 2, 4);
        traco(p, Verde);
        p.drawEllipse(QPointF(17, 16.5), 5.5, 5.5);
        p.setPen(QPen(Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(14.3, 16.6), QPointF(16.3, 18.6), QPointF(19.8, 14.4)}));
        break;
    case IconeBarra::Impressora:
        traco(p, Papel);
        p.drawRect(QRectF(6.5, 2.5, 11, 7));
        traco(p, Cinza);
        p.drawRoundedRect(QRectF(1.5, 8.5, 21, 9), 1.5, 1.5);
        traco(p, Papel);
        p.drawRect(QRectF(6.5, 14.5, 11, 7.5));
        linhas(p, 8.5, 15.5, {17.5, 19.7});
        p.setPen(Qt::NoPen);
        p.setBrush(Verde);
        p.drawEllipse(QPointF(19, 11), 1.1, 1.1);
        break;
    }
}

void desenhaPrograma(QPainter &p)
{
    predio(p, QRectF(2.5, 10.5, 8, 11), AzulClaro, 2, 2);
    predio(p, QRectF(10.5, 7.5, 11, 14), Azul, 2, 3);
    traco(p, Verde);
    // The roof is drawn last so it lies over the tops of both buildings.
    p.drawPolygon(QPolygonF(
        {QPointF(1, 11), QPointF(12, 1.5), QPointF(23, 8), QPointF(23, 8.5), QPointF(1, 11.5)}));
}

template <typename Desenho> QIcon icone(std::initializer_list<int> lados, Desenho desenho)
{
    QIcon icone;
    for (int lado : lados) {
        QPixmap imagem(lado, lado);
        // A new QPixmap's contents are undefined, so it is cleared to transparent first.
        imagem.fill(Qt::transparent);
        QPainter p(&imagem);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // This maps the 24-unit grid onto the pixmap: at 48 pixels each unit is 2 pixels.
        p.scale(lado / 24.0, lado / 24.0);
        desenho(p);
        // The painter is ended before the pixmap is handed to QIcon, so nothing is still painting
        // on it.
        p.end();
        icone.addPixmap(imagem);
    }
    return icone;
}
} // namespace

QIcon iconeBarra(IconeBarra qual)
{
    return icone({16, 22, 24, 32, 48}, [qual](QPainter &p) { desenha(p, qual); });
}

QIcon iconePrograma()
{
    // The same sizes as the toolbar set, plus 64 and 128 for larger desktop views.
    return icone({16, 22, 24, 32, 48, 64, 128}, [](QPainter &p) { desenhaPrograma(p); });
}
