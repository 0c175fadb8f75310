-- Condominium template: settings rows every condominium database starts with.

-- One row (codigo = 1); each area of the program adds its own group of columns.
CREATE TABLE Parametros (
    codigo  INTEGER PRIMARY KEY,
    codauto INTEGER
);
INSERT INTO Parametros (codigo, codauto) VALUES (1, 1);

-- A copy of the system users table, kept only for the version upgrade.
CREATE TABLE Usuarios (
    codigo     INTEGER PRIMARY KEY,
    nome       TEXT COLLATE PTBR,
    senha      TEXT,
    impressora TEXT,
    dsenha     TEXT,
    empat      INTEGER,
    bdcon      INTEGER, bdadi INTEGER, bdexc INTEGER, bdalt INTEGER,
    cfcon      INTEGER, cfadi INTEGER, cfexc INTEGER, cfalt INTEGER, cfbai INTEGER
);
