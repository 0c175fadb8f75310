-- System database: users, managed condominiums, states.

CREATE TABLE Usuarios (
    codigo     INTEGER PRIMARY KEY CHECK (codigo BETWEEN 0 AND 999),
    nome       TEXT COLLATE PTBR CHECK (length(nome) <= 20),
    senha      TEXT,                 -- Argon2id string, never the password
    impressora TEXT CHECK (impressora IS NULL OR length(impressora) <= 1),
    dsenha     TEXT,                 -- date of the last password change
    empat      INTEGER,              -- active condominium, 0 = none
    bdcon      INTEGER, bdadi INTEGER, bdexc INTEGER, bdalt INTEGER,
    cfcon      INTEGER, cfadi INTEGER, cfexc INTEGER, cfalt INTEGER, cfbai INTEGER
);
CREATE INDEX Usuarios_nome ON Usuarios (nome);

CREATE TABLE Clientes (
    codigo      INTEGER PRIMARY KEY CHECK (codigo BETWEEN 1 AND 999),
    nome        TEXT COLLATE PTBR CHECK (length(nome) <= 40),
    endereco    TEXT COLLATE PTBR CHECK (length(endereco) <= 40),
    numero      TEXT CHECK (length(numero) <= 6),
    complemento TEXT CHECK (length(complemento) <= 20),
    bairro      TEXT COLLATE PTBR CHECK (length(bairro) <= 20),
    cidade      TEXT COLLATE PTBR CHECK (length(cidade) <= 20),
    uf          TEXT COLLATE PTBR CHECK (length(uf) <= 2),
    cep         TEXT CHECK (length(cep) <= 9),
    cgc         TEXT CHECK (length(cgc) <= 18),
    cpf         TEXT CHECK (length(cpf) <= 14),
    ddd         TEXT CHECK (length(ddd) <= 5),
    fone1       TEXT CHECK (length(fone1) <= 11),
    fone2       TEXT CHECK (length(fone2) <= 11),
    fax         TEXT CHECK (length(fax) <= 11),
    email       TEXT CHECK (length(email) <= 20),
    homepage    TEXT CHECK (length(homepage) <= 20),
    obs         TEXT CHECK (length(obs) <= 80)
);

CREATE TABLE Estados (
    UF TEXT PRIMARY KEY COLLATE PTBR CHECK (length(UF) = 2)
);
INSERT INTO Estados (UF) VALUES
    ('AC'), ('AL'), ('AP'), ('AM'), ('BA'), ('CE'), ('DF'), ('ES'), ('GO'),
    ('MA'), ('MT'), ('MS'), ('MG'), ('PA'), ('PB'), ('PR'), ('PE'), ('PI'),
    ('RJ'), ('RN'), ('RS'), ('RO'), ('RR'), ('SC'), ('SP'), ('SE'), ('TO');
