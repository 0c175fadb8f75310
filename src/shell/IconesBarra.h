#pragma once

#include <QIcon>

// The toolbar's pictures: one small set drawn by the program itself, in one
// style and palette, so they need no icon theme or image plug-in and look the
// same on every desktop (and offscreen). A disabled button greys its picture
// through the style.
enum class IconeBarra {
    Apartamentos,
    Blocos,
    Moradores,
    Veiculos,
    MaoDeObra,
    PessoasJuridicas,
    Recibos,
    Movimento,
    MudarUsuario,
    AtivarCondominio,
    Impressora,
};

QIcon iconeBarra(IconeBarra qual);
