-- Companies (real-estate agencies, finance companies, outsourcing firms, others).
-- Two "(Nenhum)" rows with code 0 are inserted when a condominium database is made.
CREATE TABLE PJuridica (
    codauto     INTEGER PRIMARY KEY AUTOINCREMENT,
    codigo      INTEGER,
    nome        TEXT COLLATE PTBR CHECK (length(nome) <= 40),
    endereco    TEXT CHECK (length(endereco) <= 40),
    numero      TEXT CHECK (length(numero) <= 6),
    complemento TEXT CHECK (length(complemento) <= 20),
    bairro      TEXT CHECK (length(bairro) <= 20),
    cidade      TEXT CHECK (length(cidade) <= 20),
    uf          TEXT COLLATE PTBR CHECK (length(uf) <= 2),
    cep         TEXT CHECK (length(cep) <= 9),
    tipo        TEXT CHECK (length(tipo) <= 1),
    cnpj        TEXT CHECK (length(cnpj) <= 18),
    cpf         TEXT CHECK (length(cpf) <= 14),
    inscest     TEXT CHECK (length(inscest) <= 20),
    contato0    TEXT, setor0 TEXT, nascto0 TEXT,
    contato1    TEXT, setor1 TEXT, nascto1 TEXT,
    contato2    TEXT, setor2 TEXT, nascto2 TEXT,
    ddd         TEXT CHECK (length(ddd) <= 4),
    fone0       TEXT, fone1 TEXT, fone2 TEXT,
    email       TEXT CHECK (length(email) <= 50),
    homepage    TEXT CHECK (length(homepage) <= 50),
    fax         TEXT CHECK (length(fax) <= 11),
    obs         TEXT CHECK (length(obs) <= 438)
);
CREATE UNIQUE INDEX PJuridica_codigo ON PJuridica (codigo) WHERE codigo <> 0;

-- Staff of the condominium. CodEmAp holds the employer: PJuridica.codauto
-- (outsourced staff) or Aptos.codauto (staff of one unit), 0 otherwise.
CREATE TABLE Mobra (
    codigo      INTEGER NOT NULL PRIMARY KEY CHECK (codigo BETWEEN 1 AND 999999),
    nome        TEXT COLLATE PTBR CHECK (length(nome) <= 40),
    rg          TEXT CHECK (length(rg) <= 12),
    cpf         TEXT CHECK (length(cpf) <= 14),
    ctps        TEXT CHECK (length(ctps) <= 6),
    serctps     TEXT CHECK (length(serctps) <= 3),
    ufctps      TEXT COLLATE PTBR CHECK (length(ufctps) <= 2),
    endereco    TEXT CHECK (length(endereco) <= 40),
    numero      TEXT CHECK (length(numero) <= 6),
    complemento TEXT CHECK (length(complemento) <= 20),
    bairro      TEXT CHECK (length(bairro) <= 20),
    cidade      TEXT CHECK (length(cidade) <= 20),
    uf          TEXT COLLATE PTBR CHECK (length(uf) <= 2),
    cep         TEXT CHECK (length(cep) <= 9),
    tipo        TEXT CHECK (length(tipo) <= 1),
    nascto      TEXT,
    CodEmAp     INTEGER,
    qualif1     TEXT CHECK (length(qualif1) <= 20),
    qualif2     TEXT CHECK (length(qualif2) <= 20),
    qualif3     TEXT CHECK (length(qualif3) <= 20),
    observ      TEXT CHECK (length(observ) <= 438)
);

-- Vehicle makes (two-digit codes) and their models (four digits, the first
-- two the make's). Read in code order, every make comes before its models.
CREATE TABLE Tpveiculos (
    codgrupo TEXT NOT NULL PRIMARY KEY CHECK (length(codgrupo) IN (2, 4)),
    Grupo    INTEGER NOT NULL DEFAULT 0,
    Descri   TEXT COLLATE PTBR CHECK (length(Descri) <= 20)
);
