-- Bank slips and remittance files.

-- The bank group of the settings row: the collecting bank's parameters as the
-- bank window shows and saves them. Masked fields keep their mask's text
-- ("__.___.___/____-__" when nothing was typed).
ALTER TABLE Parametros ADD COLUMN RBanco TEXT CHECK (length(RBanco) <= 3);
ALTER TABLE Parametros ADD COLUMN RitauAg TEXT CHECK (length(RitauAg) <= 4);
ALTER TABLE Parametros ADD COLUMN RitauCc TEXT CHECK (length(RitauCc) <= 8);
ALTER TABLE Parametros ADD COLUMN RitauCd TEXT CHECK (length(RitauCd) <= 30);
ALTER TABLE Parametros ADD COLUMN RitauCgc TEXT CHECK (length(RitauCgc) <= 18);
ALTER TABLE Parametros ADD COLUMN RConvenio TEXT CHECK (length(RConvenio) <= 7);
ALTER TABLE Parametros ADD COLUMN RitauCpf TEXT CHECK (length(RitauCpf) <= 14);
ALTER TABLE Parametros ADD COLUMN RitauCart TEXT CHECK (length(RitauCart) <= 3);
-- Last nosso número given out (Safra's run writes it too).
ALTER TABLE Parametros ADD COLUMN RitauNn TEXT CHECK (length(RitauNn) <= 15);
-- Document species code: the first two characters of the chosen item.
ALTER TABLE Parametros ADD COLUMN RitauEsp TEXT CHECK (length(RitauEsp) <= 2);
ALTER TABLE Parametros ADD COLUMN Ritaui1 TEXT CHECK (length(Ritaui1) <= 2);
ALTER TABLE Parametros ADD COLUMN Ritaui2 TEXT CHECK (length(Ritaui2) <= 2);
-- The six instruction lines printed on the slips.
ALTER TABLE Parametros ADD COLUMN Instrubco1 TEXT CHECK (length(Instrubco1) <= 90);
ALTER TABLE Parametros ADD COLUMN Instrubco2 TEXT CHECK (length(Instrubco2) <= 90);
ALTER TABLE Parametros ADD COLUMN Instrubco3 TEXT CHECK (length(Instrubco3) <= 90);
ALTER TABLE Parametros ADD COLUMN Instrubco4 TEXT CHECK (length(Instrubco4) <= 90);
ALTER TABLE Parametros ADD COLUMN Instrubco5 TEXT CHECK (length(Instrubco5) <= 90);
ALTER TABLE Parametros ADD COLUMN Instrubco6 TEXT CHECK (length(Instrubco6) <= 90);

-- Statement settings: one row, updated without a row condition. The bank
-- window keeps the title and the path of the text printed with the slips in
-- it; the statement builder rebuilds the row before printing.
CREATE TABLE RBalRec (
    mesbase  TEXT,
    modelo   TEXT CHECK (length(modelo) <= 1),
    nlinhas  INTEGER,
    titulo   TEXT CHECK (length(titulo) <= 80),
    LinAdic1 TEXT,
    LinAdic2 TEXT,
    LinAdic3 TEXT,
    LinAdic4 TEXT,
    arqway   TEXT
);
INSERT INTO RBalRec DEFAULT VALUES;

-- The payer the bank holds for a receipt, written with its codes by the
-- barcode run or the remittance: "P" the unit's owner, "I" its tenant. Null
-- for a receipt coded before it was kept. A condominium file made before it
-- gets the column when the bank window opens it.
ALTER TABLE Recibos ADD COLUMN sacadobco TEXT CHECK (length(sacadobco) <= 1);

-- And that payer as the bank registered it, written in the same statement:
-- name, CPF or CNPJ (masked text), street, number, complement, district,
-- city, state and postcode (masked text), copied from the unit's owner or
-- tenant columns, so a reprint names whom the bank holds after the unit's
-- data change. Null for a receipt coded before they were kept; a file made
-- before them gets them when the bank window opens it.
ALTER TABLE Recibos ADD COLUMN sacadonomebco TEXT;
ALTER TABLE Recibos ADD COLUMN sacadodocbco TEXT;
ALTER TABLE Recibos ADD COLUMN sacadoendbco TEXT;
ALTER TABLE Recibos ADD COLUMN sacadonumbco TEXT;
ALTER TABLE Recibos ADD COLUMN sacadocompbco TEXT;
ALTER TABLE Recibos ADD COLUMN sacadobairrobco TEXT;
ALTER TABLE Recibos ADD COLUMN sacadocidadebco TEXT;
ALTER TABLE Recibos ADD COLUMN sacadoufbco TEXT;
ALTER TABLE Recibos ADD COLUMN sacadocepbco TEXT;

-- The last remittance run whose receipts' marks landed: its identifier and
-- the file it put in place (path, size, BLAKE2b-256 in hex), written in the same
-- transaction as the marks. A run stopped part-way is finished when this
-- holds its identifier and undone when it does not. A file made before them
-- gets these columns when the bank window opens it.
ALTER TABLE Parametros ADD COLUMN RemessaId TEXT;
ALTER TABLE Parametros ADD COLUMN RemessaArquivo TEXT;
ALTER TABLE Parametros ADD COLUMN RemessaTamanho INTEGER;
ALTER TABLE Parametros ADD COLUMN RemessaHash TEXT;
