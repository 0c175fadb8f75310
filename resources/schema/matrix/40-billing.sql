-- Billing: events, receipts and the issue settings of Parametros.

-- Billing events; tipo decides the receipt subtotal ("H", "R", "T", "D").
CREATE TABLE Eventos (
    codigo TEXT NOT NULL PRIMARY KEY CHECK (length(codigo) <= 3),
    nome   TEXT COLLATE PTBR CHECK (length(nome) <= 25),
    tipo   TEXT CHECK (length(tipo) <= 1),
    ir     INTEGER,
    refer  INTEGER,
    valor  INTEGER
);

-- Receipts. codigo is the number every window finds a receipt by; it is kept
-- unique by the issue, not by the index, because the renumbering utility
-- rewrites the numbers one row at a time.
CREATE TABLE Recibos (
    codigo    TEXT CHECK (length(codigo) <= 6),
    codap     TEXT CHECK (length(codap) <= 6),
    nemis     TEXT CHECK (length(nemis) <= 1),
    demis     TEXT,
    dvencto   TEXT,
    drecbto   TEXT,
    Tipcob    TEXT CHECK (length(Tipcob) <= 2),
    Tipbolbco TEXT CHECK (length(Tipbolbco) <= 2),
    situacao  TEXT CHECK (length(situacao) <= 1),
    nrbco     TEXT CHECK (length(nrbco) <= 18),
    item0 TEXT CHECK (length(item0) <= 3), comp0 TEXT CHECK (length(comp0) <= 14), refer0 REAL, valor0 INTEGER,
    item1 TEXT CHECK (length(item1) <= 3), comp1 TEXT CHECK (length(comp1) <= 14), refer1 REAL, valor1 INTEGER,
    item2 TEXT CHECK (length(item2) <= 3), comp2 TEXT CHECK (length(comp2) <= 14), refer2 REAL, valor2 INTEGER,
    item3 TEXT CHECK (length(item3) <= 3), comp3 TEXT CHECK (length(comp3) <= 14), refer3 REAL, valor3 INTEGER,
    item4 TEXT CHECK (length(item4) <= 3), comp4 TEXT CHECK (length(comp4) <= 14), refer4 REAL, valor4 INTEGER,
    item5 TEXT CHECK (length(item5) <= 3), comp5 TEXT CHECK (length(comp5) <= 14), refer5 REAL, valor5 INTEGER,
    item6 TEXT CHECK (length(item6) <= 3), comp6 TEXT CHECK (length(comp6) <= 14), refer6 REAL, valor6 INTEGER,
    item7 TEXT CHECK (length(item7) <= 3), comp7 TEXT CHECK (length(comp7) <= 14), refer7 REAL, valor7 INTEGER,
    item8 TEXT CHECK (length(item8) <= 3), comp8 TEXT CHECK (length(comp8) <= 14), refer8 REAL, valor8 INTEGER,
    item9 TEXT CHECK (length(item9) <= 3), comp9 TEXT CHECK (length(comp9) <= 14), refer9 REAL, valor9 INTEGER,
    vtoth     INTEGER,
    vtotr     INTEGER,
    vtott     INTEGER,
    vtotd     INTEGER,
    vtotal    INTEGER,
    obs1      TEXT CHECK (length(obs1) <= 70),
    obs2      TEXT CHECK (length(obs2) <= 70),
    codauto   INTEGER PRIMARY KEY AUTOINCREMENT,
    demisbco  TEXT,
    barrabco  TEXT CHECK (length(barrabco) <= 44),
    lindigbco TEXT,
    codbco    TEXT CHECK (length(codbco) <= 3),
    Usubx     TEXT CHECK (length(Usubx) <= 20),
    valido    INTEGER
);
CREATE INDEX Recibos_codigo ON Recibos (codigo);
CREATE INDEX Recibos_codap ON Recibos (codap);
-- The open receipts are read by state (pickers, settlement, filters); in
-- receipt-number order within each state.
CREATE INDEX Recibos_situacao ON Recibos (situacao, codigo);

-- The issue group of the settings row.
ALTER TABLE Parametros ADD COLUMN fnemis TEXT;
ALTER TABLE Parametros ADD COLUMN fdemis TEXT;
-- Month and year of the due dates, kept as typed: "mm/yyyy".
ALTER TABLE Parametros ADD COLUMN fmvcto TEXT;
ALTER TABLE Parametros ADD COLUMN fnreci TEXT;
ALTER TABLE Parametros ADD COLUMN fordem TEXT;
ALTER TABLE Parametros ADD COLUMN fsempr TEXT;
ALTER TABLE Parametros ADD COLUMN fpimpr REAL;
ALTER TABLE Parametros ADD COLUMN ftitu1 TEXT;
ALTER TABLE Parametros ADD COLUMN ftitu2 TEXT;
ALTER TABLE Parametros ADD COLUMN fvref1 INTEGER;
ALTER TABLE Parametros ADD COLUMN fvref2 INTEGER;
ALTER TABLE Parametros ADD COLUMN fvref3 INTEGER;
ALTER TABLE Parametros ADD COLUMN fretit INTEGER;
ALTER TABLE Parametros ADD COLUMN fspool INTEGER;
ALTER TABLE Parametros ADD COLUMN fautom INTEGER;
ALTER TABLE Parametros ADD COLUMN fhonor INTEGER;
ALTER TABLE Parametros ADD COLUMN fpdigi INTEGER;
ALTER TABLE Parametros ADD COLUMN fevnt1 TEXT;
ALTER TABLE Parametros ADD COLUMN fevnt2 TEXT;
ALTER TABLE Parametros ADD COLUMN fevnt3 TEXT;
ALTER TABLE Parametros ADD COLUMN fevnt4 TEXT;
ALTER TABLE Parametros ADD COLUMN fvlev1 INTEGER;
ALTER TABLE Parametros ADD COLUMN fvlev2 INTEGER;
ALTER TABLE Parametros ADD COLUMN fvlev3 INTEGER;
ALTER TABLE Parametros ADD COLUMN fvlev4 INTEGER;
ALTER TABLE Parametros ADD COLUMN fcpev1 TEXT;
ALTER TABLE Parametros ADD COLUMN fcpev2 TEXT;
ALTER TABLE Parametros ADD COLUMN fcpev3 TEXT;
ALTER TABLE Parametros ADD COLUMN fcpev4 TEXT;
ALTER TABLE Parametros ADD COLUMN fEvTc TEXT;
ALTER TABLE Parametros ADD COLUMN fCpTc TEXT;
ALTER TABLE Parametros ADD COLUMN fEvCb TEXT;
ALTER TABLE Parametros ADD COLUMN fCpCb TEXT;
ALTER TABLE Parametros ADD COLUMN fEvFr TEXT;
ALTER TABLE Parametros ADD COLUMN fCpFr TEXT;
ALTER TABLE Parametros ADD COLUMN fmsg TEXT;
ALTER TABLE Parametros ADD COLUMN fmsglin1 TEXT;
ALTER TABLE Parametros ADD COLUMN fmsglin2 TEXT;

-- A fresh condominium starts with no receipt issued, numerical order over all
-- active units, and every option off (a Null mark or amount would not load).
UPDATE Parametros SET
    fnemis = '1', fdemis = NULL, fmvcto = NULL, fnreci = '000000',
    fordem = 'N', fsempr = 'T', fpimpr = 0,
    ftitu1 = '', ftitu2 = '',
    fvref1 = 0, fvref2 = 0, fvref3 = 0,
    fretit = 0, fspool = 0, fautom = 0, fhonor = 0, fpdigi = 0,
    fevnt1 = '', fevnt2 = '', fevnt3 = '', fevnt4 = '',
    fvlev1 = 0, fvlev2 = 0, fvlev3 = 0, fvlev4 = 0,
    fcpev1 = '', fcpev2 = '', fcpev3 = '', fcpev4 = '',
    fEvTc = '', fCpTc = '', fEvCb = '', fCpCb = '', fEvFr = '', fCpFr = '',
    fmsg = '', fmsglin1 = '', fmsglin2 = ''
WHERE codigo = 1;
