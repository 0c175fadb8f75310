-- A condominium database of the previous version, written by hand from what
-- that version carried: the tables the upgrade copies, fewer columns than
-- today's, journals up to 2008 only, and rows in every table. {COD} stands
-- for the condominium's code, so that two files never hold the same rows.

-- Unit codes were kept unique by a look-up before each insert, not by the file.
CREATE TABLE Aptos (
    codigo     TEXT,
    nome       TEXT,
    codinterno TEXT,
    tapto      TEXT,
    situ       TEXT,
    emailpro   TEXT,
    tipcob     TEXT,
    nemis      TEXT,
    demis      TEXT,
    nrecibo    TEXT,
    codauto    INTEGER PRIMARY KEY AUTOINCREMENT,
    honor      INTEGER
);
INSERT INTO Aptos VALUES
    ('000101', 'Condômino {COD} A', '', '1', 'A', 'a@b.c', '01', '1', '2008-01-05', '000041', 12, 3500000),
    ('000102', 'Condômino {COD} B', 'X9', '1', 'A', '', '01', '1', '2008-01-05', '000042', 15, 3500000);

CREATE TABLE Conarec (Entrada TEXT, CodAp TEXT, Nome TEXT, VTotal INTEGER);
INSERT INTO Conarec VALUES ('01', '000101', 'Condômino {COD} A', 3500000);

CREATE TABLE Contas (codigo INTEGER PRIMARY KEY, nbanco TEXT, nagencia TEXT, nrconta TEXT);
INSERT INTO Contas VALUES (1, 'Banco {COD}', 'Centro', '12345-6');

CREATE TABLE Eventos (codigo TEXT PRIMARY KEY, nome TEXT, tipo TEXT, ir INTEGER, refer INTEGER, valor INTEGER);
INSERT INTO Eventos VALUES ('001', 'Taxa Condominial {COD}', 'H', 0, 0, 0), ('010', 'Água', 'T', 0, 1, 125000);

CREATE TABLE Eventtot (codigo TEXT, nome TEXT, tipo TEXT, valortot INTEGER);
INSERT INTO Eventtot VALUES ('001', 'Taxa Condominial {COD}', 'H', 7000000);

-- Blocks without their description.
CREATE TABLE Grupos (codgrupo TEXT PRIMARY KEY, Grupo INTEGER);
INSERT INTO Grupos VALUES ('01', 1), ('0101', 1);

CREATE TABLE Mobra (codigo INTEGER PRIMARY KEY, nome TEXT, cpf TEXT, tipo TEXT, CodEmAp INTEGER);
INSERT INTO Mobra VALUES (1, 'Zelador {COD}', '', '1', 12);

CREATE TABLE Moradores (codauto INTEGER PRIMARY KEY AUTOINCREMENT, nome TEXT, nascto TEXT, vinculo TEXT, codap TEXT);
INSERT INTO Moradores VALUES (5, 'Filho {COD}', '1990-03-04', 'F', '000101');

CREATE TABLE Mov00 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov00 VALUES (1, '2000-01-10', '02.001', '01.001', '1', 'Lançamento de 2000 {COD}', 1000000);
CREATE TABLE Mov01 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov01 VALUES (1, '2001-01-10', '02.001', '01.001', '1', 'Lançamento de 2001 {COD}', 1010000);
CREATE TABLE Mov02 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov02 VALUES (1, '2002-01-10', '02.001', '01.001', '1', 'Lançamento de 2002 {COD}', 1020000);
CREATE TABLE Mov03 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov03 VALUES (1, '2003-01-10', '02.001', '01.001', '1', 'Lançamento de 2003 {COD}', 1030000);
CREATE TABLE Mov04 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov04 VALUES (1, '2004-01-10', '02.001', '01.001', '1', 'Lançamento de 2004 {COD}', 1040000);
CREATE TABLE Mov05 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov05 VALUES (1, '2005-01-10', '02.001', '01.001', '1', 'Lançamento de 2005 {COD}', 1050000);
CREATE TABLE Mov06 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov06 VALUES (1, '2006-01-10', '02.001', '01.001', '1', 'Lançamento de 2006 {COD}', 1060000);
CREATE TABLE Mov07 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov07 VALUES (1, '2007-01-10', '02.001', '01.001', '1', 'Lançamento de 2007 {COD}', 1070000);
CREATE TABLE Mov08 (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO Mov08 VALUES (1, '2008-01-10', '02.001', '01.001', '1', 'Lançamento de 2008 {COD}', 1080000),
                         (2, '2008-01-11', '02.001', '01.001', '2', 'Segundo de 2008 {COD}', 1080001);

CREATE TABLE MovEnt (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO MovEnt VALUES (3, '2007-12-01', '02.001', '01.001', '7', 'Entrada {COD}', 250000);
CREATE TABLE MovSai (codauto INTEGER PRIMARY KEY AUTOINCREMENT, datalan TEXT, ctadeb TEXT, ctacre TEXT, nrdoc TEXT, histlan TEXT, vlrlan INTEGER);
INSERT INTO MovSai VALUES (4, '2007-12-02', '03.001', '02.001', '8', 'Saída {COD}', 120000);

CREATE TABLE MovRazao (codigo INTEGER PRIMARY KEY, datalan TEXT, nrlan INTEGER, cta TEXT, histlan TEXT, vlrlan INTEGER, tipolan TEXT, saldo INTEGER);
INSERT INTO MovRazao VALUES (1, '2008-01-10', 1, '01.001', 'Razão {COD}', 1080000, 'C', 1080000);

CREATE TABLE Padrao (Codigo INTEGER PRIMARY KEY, Nvias TEXT, L0 TEXT, L1 TEXT, L2 TEXT, L3 TEXT);
INSERT INTO Padrao VALUES (1, '02', 'Assembleia {COD}', '', '', '');

-- The settings row with the groups the previous version had.
CREATE TABLE Parametros (
    codigo  INTEGER PRIMARY KEY,
    codauto INTEGER,
    fnemis  TEXT,
    fdemis  TEXT,
    fnreci  TEXT,
    fordem  TEXT,
    fsempr  TEXT,
    ano_mov TEXT,
    RBanco  TEXT,
    tit0    TEXT
);
INSERT INTO Parametros VALUES (1, 1, '1', '2008-01-05', '000042', 'N', 'T', '2008-01-01', '341', 'Assembleia {COD}');

CREATE TABLE PJuridica (codauto INTEGER PRIMARY KEY AUTOINCREMENT, codigo INTEGER, nome TEXT, tipo TEXT, cnpj TEXT);
INSERT INTO PJuridica VALUES (1, 0, '(Nenhum)', '1', ''), (2, 0, '(Nenhum)', '2', ''), (8, 3, 'Imobiliária {COD}', '1', '');

CREATE TABLE Plano (codigo TEXT PRIMARY KEY, nome TEXT, tipo TEXT, classe TEXT, sintetico INTEGER, sf00 INTEGER, vd01 INTEGER, vc01 INTEGER, po0801 INTEGER);
INSERT INTO Plano VALUES ('01.', 'Receitas', 'R', 'C', 1, 0, 0, 0, 0), ('01.001', 'Taxas {COD}', 'R', 'C', 0, 100, 0, 1080000, 7000000);

CREATE TABLE RBalancete (codigo TEXT, nome TEXT, tipo TEXT, classe TEXT, sintetico INTEGER, sini INTEGER, vdeb INTEGER, vcre INTEGER, sfin INTEGER);
INSERT INTO RBalancete VALUES ('01.001', 'Taxas {COD}', 'R', 'C', 0, 100, 0, 1080000, 1080100);

CREATE TABLE RBalRec (mesbase TEXT, modelo TEXT, nlinhas INTEGER, titulo TEXT);
INSERT INTO RBalRec VALUES ('2008-01-01', '1', 40, 'Balancete {COD}');

CREATE TABLE Recibos (
    codauto  INTEGER PRIMARY KEY AUTOINCREMENT,
    codigo   TEXT,
    codap    TEXT,
    nemis    TEXT,
    demis    TEXT,
    dvencto  TEXT,
    drecbto  TEXT,
    Tipcob   TEXT,
    situacao TEXT,
    item0 TEXT, comp0 TEXT, refer0 REAL, valor0 INTEGER,
    vtoth    INTEGER,
    vtotal   INTEGER
);
INSERT INTO Recibos VALUES
    (41, '000041', '000101', '1', '2008-01-05', '2008-01-10', NULL, '01', 'A', '001', 'Jan/2008', 0, 3500000, 3500000, 3500000),
    (42, '000042', '000102', '1', '2008-01-05', '2008-01-10', '2008-01-09', '01', 'B', '001', 'Jan/2008 {COD}', 0, 3500000, 3500000, 3500000);

CREATE TABLE RPcontas (codigo TEXT, nome TEXT, tipo TEXT, classe TEXT, sintetico INTEGER, sini INTEGER, vdeb INTEGER, vcre INTEGER, sfin INTEGER);
INSERT INTO RPcontas VALUES ('01.001', 'Taxas {COD}', 'R', 'C', 0, 100, 0, 1080000, 1080100);

CREATE TABLE Saldini (mesano TEXT, codcta TEXT, saldo INTEGER);
INSERT INTO Saldini VALUES ('2008-01-01', '01.001', 100);

CREATE TABLE TpAp (codigo TEXT PRIMARY KEY, descri TEXT, rateio REAL);
INSERT INTO TpAp VALUES ('1', 'Apartamento {COD}', 1.5);

CREATE TABLE Tpveiculos (codgrupo TEXT PRIMARY KEY, Grupo INTEGER, Descri TEXT);
INSERT INTO Tpveiculos VALUES ('01', 1, 'Marca {COD}'), ('0101', 1, 'Modelo');

CREATE TABLE Usuarios (codigo INTEGER PRIMARY KEY, nome TEXT, senha TEXT, empat INTEGER);
INSERT INTO Usuarios VALUES (1, 'Maria {COD}', 'x', 7);

CREATE TABLE Veiculos (chapa TEXT PRIMARY KEY, apto TEXT, proprietario TEXT, ano TEXT, cor TEXT, marca TEXT, modelo TEXT);
INSERT INTO Veiculos VALUES ('ABC-{COD}', '000101', 'Condômino {COD} A', '2005', 'Azul', 'Marca {COD}', 'Modelo');
