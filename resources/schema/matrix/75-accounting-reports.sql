-- Accounting reports: the trial-balance work tables, emptied and refilled
-- right before each print. Amounts are money (ten-thousandths), debit positive.

CREATE TABLE RBalancete (
    codigo    TEXT,
    nome      TEXT COLLATE PTBR,
    tipo      TEXT,
    classe    TEXT,
    sintetico INTEGER NOT NULL DEFAULT 0,
    sini      INTEGER NOT NULL DEFAULT 0,
    vdeb      INTEGER NOT NULL DEFAULT 0,
    vcre      INTEGER NOT NULL DEFAULT 0,
    sfin      INTEGER NOT NULL DEFAULT 0,
    spct      INTEGER NOT NULL DEFAULT 0,
    spo       INTEGER NOT NULL DEFAULT 0
);

-- The statement of one month that ends with its result: revenue, expense, then cash and bank rows.
CREATE TABLE RPcontas (
    codigo    TEXT,
    nome      TEXT COLLATE PTBR,
    tipo      TEXT,
    classe    TEXT,
    sintetico INTEGER NOT NULL DEFAULT 0,
    sini      INTEGER NOT NULL DEFAULT 0,
    vdeb      INTEGER NOT NULL DEFAULT 0,
    vcre      INTEGER NOT NULL DEFAULT 0,
    sfin      INTEGER NOT NULL DEFAULT 0,
    spct      INTEGER NOT NULL DEFAULT 0,
    spo       INTEGER NOT NULL DEFAULT 0
);
