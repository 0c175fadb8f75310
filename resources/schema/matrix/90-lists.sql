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
