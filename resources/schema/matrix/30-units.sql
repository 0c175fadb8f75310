-- Units and what hangs on them: unit types, blocks, units, residents, vehicles.
-- Masked fields keep their whole masked text ("_____-___" when untouched).

-- Unit types: at most nine, codes "1" to "9".
CREATE TABLE TpAp (
    codigo TEXT NOT NULL PRIMARY KEY CHECK (length(codigo) = 1),
    descri TEXT COLLATE PTBR CHECK (length(descri) <= 20),
    rateio REAL
);

-- Blocks: "GG" for a group, "GGSS" for a subgroup of group GG.
CREATE TABLE Grupos (
    codgrupo TEXT NOT NULL PRIMARY KEY CHECK (length(codgrupo) IN (2, 4)),
    Grupo    INTEGER,
    Descri   TEXT COLLATE PTBR CHECK (length(Descri) <= 30)
);

-- Units, columns in the order the unit register inserts them, then the columns
-- it never writes (the internal number and the billing fees).
CREATE TABLE Aptos (
    codigo         TEXT NOT NULL UNIQUE CHECK (length(codigo) = 6),
    nome           TEXT COLLATE PTBR CHECK (length(nome) <= 40),
    codinterno     TEXT CHECK (length(codinterno) <= 10),
    tapto          TEXT CHECK (length(tapto) <= 1),
    tuso           TEXT CHECK (length(tuso) <= 1),
    situ           TEXT CHECK (length(situ) <= 1),
    nrcontpm       TEXT CHECK (length(nrcontpm) <= 14),
    seguropro      INTEGER,
    quitado        INTEGER,
    cabina         INTEGER,
    aposentado     INTEGER,
    crateio        REAL,
    codimob        INTEGER,
    codfin         INTEGER,
    conjugepro     TEXT COLLATE PTBR CHECK (length(conjugepro) <= 40),
    enderecopro    TEXT CHECK (length(enderecopro) <= 40),
    numeropro      TEXT CHECK (length(numeropro) <= 6),
    complementopro TEXT CHECK (length(complementopro) <= 20),
    bairropro      TEXT CHECK (length(bairropro) <= 20),
    cidadepro      TEXT CHECK (length(cidadepro) <= 20),
    ufpro          TEXT CHECK (length(ufpro) <= 2),
    ceppro         TEXT CHECK (length(ceppro) <= 9),
    cpfpro         TEXT CHECK (length(cpfpro) <= 14),
    rgpro          TEXT CHECK (length(rgpro) <= 12),
    cnpjpro        TEXT CHECK (length(cnpjpro) <= 18),
    emailpro       TEXT CHECK (length(emailpro) <= 40),
    inquilino      TEXT COLLATE PTBR CHECK (length(inquilino) <= 40),
    enderecoinq    TEXT CHECK (length(enderecoinq) <= 40),
    numeroinq      TEXT CHECK (length(numeroinq) <= 6),
    complementoinq TEXT CHECK (length(complementoinq) <= 20),
    bairroinq      TEXT CHECK (length(bairroinq) <= 20),
    cidadeinq      TEXT CHECK (length(cidadeinq) <= 20),
    ufinq          TEXT CHECK (length(ufinq) <= 2),
    cepinq         TEXT CHECK (length(cepinq) <= 9),
    cpfinq         TEXT CHECK (length(cpfinq) <= 14),
    rginq          TEXT CHECK (length(rginq) <= 12),
    cnpjinq        TEXT CHECK (length(cnpjinq) <= 18),
    emailinq       TEXT CHECK (length(emailinq) <= 30),
    dddap          TEXT CHECK (length(dddap) <= 4),
    foneap         TEXT CHECK (length(foneap) <= 11),
    dddpro         TEXT CHECK (length(dddpro) <= 4),
    fonepro        TEXT CHECK (length(fonepro) <= 11),
    dddinq         TEXT CHECK (length(dddinq) <= 4),
    foneinq        TEXT CHECK (length(foneinq) <= 11),
    dddcoml        TEXT CHECK (length(dddcoml) <= 4),
    fonecoml       TEXT CHECK (length(fonecoml) <= 11),
    tipcob         TEXT CHECK (length(tipcob) <= 2),
    nemis          TEXT CHECK (length(nemis) <= 1),
    demis          TEXT,
    nrecibo        TEXT CHECK (length(nrecibo) <= 6),
    -- One character from the unit register; the manual issue accepts two.
    tipbolbco      TEXT CHECK (length(tipbolbco) <= 2),
    observ         TEXT CHECK (length(observ) <= 438),
    -- Staff tied to a unit point to it by this number, so it is never reused.
    codauto        INTEGER PRIMARY KEY AUTOINCREMENT,
    honor          INTEGER,
    honcb          INTEGER,
    honfr          INTEGER,
    refer          REAL,
    diavcto        TEXT CHECK (length(diavcto) <= 2)
);
CREATE INDEX Aptos_nome ON Aptos (nome);

-- Residents; the same name may live in several units.
CREATE TABLE Moradores (
    codauto INTEGER PRIMARY KEY AUTOINCREMENT,
    nome    TEXT COLLATE PTBR CHECK (length(nome) <= 40),
    nascto  TEXT,
    vinculo TEXT CHECK (length(vinculo) <= 1),
    codap   TEXT CHECK (length(codap) <= 6)
);
CREATE INDEX Moradores_codap ON Moradores (codap);

-- Vehicles, one row per plate ("AAA-9999").
CREATE TABLE Veiculos (
    chapa        TEXT NOT NULL PRIMARY KEY CHECK (length(chapa) <= 8),
    apto         TEXT CHECK (length(apto) <= 6),
    proprietario TEXT COLLATE PTBR CHECK (length(proprietario) <= 40),
    ano          TEXT CHECK (length(ano) <= 4),
    cor          TEXT CHECK (length(cor) <= 15),
    marca        TEXT CHECK (length(marca) <= 20),
    modelo       TEXT CHECK (length(modelo) <= 20),
    obs          TEXT CHECK (length(obs) <= 80)
);
CREATE INDEX Veiculos_apto ON Veiculos (apto);
