-- Entries and exits: two movement tables every condominium file carries and
-- no window reads or writes; only the version upgrade carries their rows
-- over. They have the columns of the yearly journals.
CREATE TABLE MovEnt (
    codauto INTEGER PRIMARY KEY AUTOINCREMENT,
    datalan TEXT,
    ctadeb  TEXT CHECK (length(ctadeb) <= 6),
    ctacre  TEXT CHECK (length(ctacre) <= 6),
    nrdoc   TEXT CHECK (length(nrdoc) <= 6),
    histlan TEXT CHECK (length(histlan) <= 120),
    vlrlan  INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE MovSai (
    codauto INTEGER PRIMARY KEY AUTOINCREMENT,
    datalan TEXT,
    ctadeb  TEXT CHECK (length(ctadeb) <= 6),
    ctacre  TEXT CHECK (length(ctacre) <= 6),
    nrdoc   TEXT CHECK (length(nrdoc) <= 6),
    histlan TEXT CHECK (length(histlan) <= 120),
    vlrlan  INTEGER NOT NULL DEFAULT 0
);
