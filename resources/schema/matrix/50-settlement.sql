-- Settlement and receivables: the receipt-filter group of the settings row and
-- the work tables of the receivables reports.

-- The receipt filter dialog's three rows as the operator left them (caption,
-- type "S"/"N"/"D", From and To as shown), the state letter and the order
-- caption. ppfrase and ppfrase1 describe the stored filter in words; every
-- window rebuilds its selection from the rows, never from stored text.
ALTER TABLE Parametros ADD COLUMN pplitem0 TEXT CHECK (length(pplitem0) <= 16);
ALTER TABLE Parametros ADD COLUMN pplitem1 TEXT CHECK (length(pplitem1) <= 16);
ALTER TABLE Parametros ADD COLUMN pplitem2 TEXT CHECK (length(pplitem2) <= 16);
ALTER TABLE Parametros ADD COLUMN ppltipcam0 TEXT CHECK (length(ppltipcam0) <= 1);
ALTER TABLE Parametros ADD COLUMN ppltipcam1 TEXT CHECK (length(ppltipcam1) <= 1);
ALTER TABLE Parametros ADD COLUMN ppltipcam2 TEXT CHECK (length(ppltipcam2) <= 1);
ALTER TABLE Parametros ADD COLUMN pplde0 TEXT CHECK (length(pplde0) <= 13);
ALTER TABLE Parametros ADD COLUMN pplde1 TEXT CHECK (length(pplde1) <= 13);
ALTER TABLE Parametros ADD COLUMN pplde2 TEXT CHECK (length(pplde2) <= 13);
ALTER TABLE Parametros ADD COLUMN pplate0 TEXT CHECK (length(pplate0) <= 13);
ALTER TABLE Parametros ADD COLUMN pplate1 TEXT CHECK (length(pplate1) <= 13);
ALTER TABLE Parametros ADD COLUMN pplate2 TEXT CHECK (length(pplate2) <= 13);
ALTER TABLE Parametros ADD COLUMN ppltiprec TEXT CHECK (length(ppltiprec) <= 1);
ALTER TABLE Parametros ADD COLUMN pplordem0 TEXT CHECK (length(pplordem0) <= 16);
ALTER TABLE Parametros ADD COLUMN ppfrase1 TEXT;
ALTER TABLE Parametros ADD COLUMN ppfrase TEXT;

-- Receivables by building entrance: one row per unit of the last print,
-- refilled whole by every print (the template reads it).
CREATE TABLE Conarec (
    Entrada TEXT CHECK (length(Entrada) <= 2),
    CodAp   TEXT CHECK (length(CodAp) <= 6),
    Nome    TEXT CHECK (length(Nome) <= 40),
    VTotal  INTEGER
);

-- Totals per event code of the receipts of the last financial print that
-- asked for them; emptied and refilled whole by that print. codigo is the
-- code exactly as the item slot holds it ("5" and "005" are two rows).
CREATE TABLE Eventtot (
    codigo   TEXT,
    nome     TEXT,
    tipo     TEXT CHECK (length(tipo) <= 1),
    valortot INTEGER
);
