-- Accounting: the chart of accounts with one year of monthly figures and the
-- budget, the yearly journals, and the accounting settings of Parametros.
-- Money columns hold ten-thousandths; dates are ISO text.
--
-- Two-digit years cover 2000 to 2099: the template carries a journal table and
-- twelve budget columns for each of them, so any year the installation's date
-- limits allow within that range has its table and columns; the windows refuse
-- a year outside the limits or the range before they name a table or column.

-- Chart of accounts: codigo "NN." for a group (sintetico 1), "NN.NNN" for an
-- analytic account (sintetico 0). Every figure defaults to 0, never null.
CREATE TABLE Plano (
    codigo    TEXT NOT NULL PRIMARY KEY CHECK (length(codigo) IN (3, 6)),
    nome      TEXT COLLATE PTBR CHECK (length(nome) <= 25),
    tipo      TEXT CHECK (length(tipo) <= 1),
    classe    TEXT CHECK (length(classe) <= 1),
    sintetico INTEGER NOT NULL DEFAULT 0
    -- Closing balance of each month; sf00 is the opening balance of the year.
    -- @for MM 00..12
    , sf{MM} INTEGER NOT NULL DEFAULT 0
    -- @end
    -- Debits and credits posted in each month.
    -- @for MM 01..12
    , vd{MM} INTEGER NOT NULL DEFAULT 0
    , vc{MM} INTEGER NOT NULL DEFAULT 0
    -- @end
    -- Budget of each month: po + two-digit year + month.
    -- @for YY 00..99
    -- @for MM 01..12
    , po{YY}{MM} INTEGER NOT NULL DEFAULT 0
    -- @end
    -- @end
);

-- The journal of each year: "Mov" + the year's last two digits. codauto is
-- never reused, so an entry number names one entry for good.
-- @for YY 00..99
CREATE TABLE Mov{YY} (
    codauto INTEGER PRIMARY KEY AUTOINCREMENT,
    datalan TEXT,
    ctadeb  TEXT CHECK (length(ctadeb) <= 6),
    ctacre  TEXT CHECK (length(ctacre) <= 6),
    nrdoc   TEXT CHECK (length(nrdoc) <= 6),
    histlan TEXT CHECK (length(histlan) <= 120),
    vlrlan  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX Mov{YY}_datalan ON Mov{YY} (datalan);
-- @end

-- The accounting group of the settings row.
ALTER TABLE Parametros ADD COLUMN ano_mov TEXT;          -- 1 January of the journal's year of work
ALTER TABLE Parametros ADD COLUMN mes_movSaldfin TEXT;   -- base month of the last balance update (day 1)
ALTER TABLE Parametros ADD COLUMN mes_movsaldini TEXT;   -- month of the opening balances, "mm/yyyy"
ALTER TABLE Parametros ADD COLUMN ano_cheioSaldini INTEGER; -- opening of the year chosen (yes/no)
ALTER TABLE Parametros ADD COLUMN mes_movpo TEXT;        -- month of the budget window, "mm/yyyy"

-- The condominium's bank accounts.
CREATE TABLE Contas (
    codigo   INTEGER NOT NULL PRIMARY KEY CHECK (codigo BETWEEN 1 AND 99),
    nbanco   TEXT COLLATE PTBR CHECK (length(nbanco) <= 20),
    nagencia TEXT COLLATE PTBR CHECK (length(nagencia) <= 20),
    codbco   TEXT CHECK (length(codbco) <= 3),
    codagc   TEXT CHECK (length(codagc) <= 4),
    nrconta  TEXT CHECK (length(nrconta) <= 8)
);

-- Snapshots of the opening balances: the rows of one mesano are one snapshot
-- (day 01, or day 11 when taken as the opening of the year).
CREATE TABLE Saldini (
    mesano TEXT,
    codcta TEXT CHECK (length(codcta) <= 6),
    saldo  INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX Saldini_mesano ON Saldini (mesano);

-- The ledger's work table, rebuilt by every print; codigo is the row's place
-- in ledger order.
CREATE TABLE MovRazao (
    codigo   INTEGER PRIMARY KEY,
    datalan  TEXT,
    nrlan    INTEGER,
    cta      TEXT,
    cpartida TEXT,
    nrdoc    TEXT,
    histlan  TEXT,
    vlrlan   INTEGER NOT NULL DEFAULT 0,
    tipolan  TEXT CHECK (length(tipolan) <= 1),
    saldo    INTEGER NOT NULL DEFAULT 0,
    tiposal  TEXT CHECK (length(tiposal) <= 1)
);
