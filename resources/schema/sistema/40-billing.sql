-- Billing events in the system database: a copy kept only for the version
-- upgrade (it carries it over; nothing else reads it). Same columns as the
-- condominium template's Eventos.
CREATE TABLE Eventos (
    codigo TEXT NOT NULL PRIMARY KEY CHECK (length(codigo) <= 3),
    nome   TEXT COLLATE PTBR CHECK (length(nome) <= 25),
    tipo   TEXT CHECK (length(tipo) <= 1),
    ir     INTEGER,
    refer  INTEGER,
    valor  INTEGER
);
