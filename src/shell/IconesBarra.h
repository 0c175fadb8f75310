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

// The program's own icon, for every window's title bar and the desktop's
// task list: the condominium's buildings under a green roof, in the same style.
QIcon iconePrograma();
