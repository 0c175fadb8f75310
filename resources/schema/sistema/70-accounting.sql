-- Accounting in the system database: a copy of the chart of accounts, kept
-- only for the version upgrade (it carries it over; nothing else reads it).
-- Same columns as the condominium template's Plano.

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
