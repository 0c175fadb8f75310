-- Banks known to the slip and remittance routines.
CREATE TABLE bancos (
    codigo INTEGER PRIMARY KEY,
    nome   TEXT COLLATE PTBR
);
INSERT INTO bancos (codigo, nome) VALUES
    (1,   'Banco do Brasil'),
    (104, 'Caixa Econômica Federal'),
    (151, 'Nossa Caixa'),
    (237, 'Bradesco'),
    (341, 'Itaú'),
    (353, 'Santander'),
    (409, 'Unibanco'),
    (422, 'Safra');
