-- The system database "Con000.mdb" of the previous version, written by hand
-- from what that version carried: fewer columns than today's tables, and
-- rows in every table. Not built from the new version's scripts, so that a
-- table or column the new files lack shows up in the tests.

CREATE TABLE Usuarios (
    codigo INTEGER PRIMARY KEY,
    nome   TEXT,
    senha  TEXT,
    empat  INTEGER,
    bdcon  INTEGER, bdadi INTEGER, bdexc INTEGER, bdalt INTEGER,
    cfcon  INTEGER, cfadi INTEGER, cfexc INTEGER, cfalt INTEGER
);
INSERT INTO Usuarios VALUES
    (1, 'Maria', 'x', 7, 1, 1, 1, 1, 1, 1, 1, 1),
    (2, 'João', 'y', 1, 1, 0, 0, 0, 1, 0, 0, 0);

CREATE TABLE Clientes (
    codigo   INTEGER PRIMARY KEY,
    nome     TEXT,
    endereco TEXT,
    numero   TEXT,
    bairro   TEXT,
    cidade   TEXT,
    uf       TEXT,
    cep      TEXT,
    cgc      TEXT
);
INSERT INTO Clientes VALUES
    (1, 'Ed. Lua', 'Rua das Flores', '10', 'Centro', 'Santos', 'SP', '11010-000', ''),
    (7, 'Ed. D''Ávila', 'Av. Brasil', '700', 'Gonzaga', 'Santos', 'SP', '11060-000', ''),
    (9, 'Ed. Sem Arquivo', 'Rua Sete', '7', 'Boqueirão', 'Santos', 'SP', '11045-000', '');

CREATE TABLE Estados (UF TEXT PRIMARY KEY);
INSERT INTO Estados VALUES ('SP'), ('RJ'), ('MG');

CREATE TABLE bancos (codigo INTEGER PRIMARY KEY, nome TEXT);
INSERT INTO bancos VALUES (1, 'Banco do Brasil'), (341, 'Itaú');

-- Events without the unit price, which came later.
CREATE TABLE Eventos (
    codigo TEXT PRIMARY KEY,
    nome   TEXT,
    tipo   TEXT,
    ir     INTEGER,
    refer  INTEGER
);
INSERT INTO Eventos VALUES
    ('001', 'Taxa Condominial', 'H', 0, 0),
    ('002', 'Fundo de Reserva', 'R', 0, 0),
    ('003', 'Desconto', 'D', 0, 0);

-- The chart of accounts with the budget of 2008 alone.
CREATE TABLE Plano (
    codigo    TEXT PRIMARY KEY,
    nome      TEXT,
    tipo      TEXT,
    classe    TEXT,
    sintetico INTEGER,
    sf00 INTEGER, sf01 INTEGER, vd01 INTEGER, vc01 INTEGER,
    po0801 INTEGER, po0802 INTEGER
);
INSERT INTO Plano VALUES
    ('01.', 'Receitas', 'R', 'C', 1, 0, 0, 0, 0, 0, 0),
    ('01.001', 'Taxas', 'R', 'C', 0, 15000000, 20000000, 0, 5000000, 5000000, 5000000);
