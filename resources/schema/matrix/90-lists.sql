-- Label settings: one row (Codigo = 1).
CREATE TABLE Padrao (
    Codigo INTEGER PRIMARY KEY,
    Nvias  TEXT CHECK (length(Nvias) <= 2),
    L0     TEXT CHECK (length(L0) <= 32),
    L1     TEXT CHECK (length(L1) <= 32),
    L2     TEXT CHECK (length(L2) <= 32),
    L3     TEXT CHECK (length(L3) <= 32)
);
INSERT INTO Padrao (Codigo, Nvias, L0, L1, L2, L3) VALUES (1, '01', '', '', '', '');

-- The collection letters' settings: title, place and period of due dates.
ALTER TABLE Parametros ADD COLUMN cartctit TEXT CHECK (length(cartctit) <= 60);
ALTER TABLE Parametros ADD COLUMN cartclocal TEXT CHECK (length(cartclocal) <= 40);
ALTER TABLE Parametros ADD COLUMN cartcvini TEXT;
ALTER TABLE Parametros ADD COLUMN cartcvfim TEXT;
-- The voting cards' settings: two title lines and the base due date.
ALTER TABLE Parametros ADD COLUMN tit0 TEXT CHECK (length(tit0) <= 35);
ALTER TABLE Parametros ADD COLUMN tit1 TEXT CHECK (length(tit1) <= 35);
ALTER TABLE Parametros ADD COLUMN vcba TEXT;
