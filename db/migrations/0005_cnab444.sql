-- The custodians' CNAB 444 file. Each remittance record says which layout its
-- file took; a 444 file also carries its number among the 444 files (header
-- 111-117: one more per file, never reused, so the next is the largest plus
-- one, taken while the generation holds the remittance counter) and the
-- assignment-term number it was generated under.
SET LOCAL ROLE varnel_dono;

ALTER TABLE varnel.remessa ADD COLUMN IF NOT EXISTS "LEIAUTE" varchar(10) NOT NULL DEFAULT 'xml';
ALTER TABLE varnel.remessa ADD COLUMN IF NOT EXISTS "SEQUENCIAL_ARQUIVO" integer
    CHECK ("SEQUENCIAL_ARQUIVO" BETWEEN 1 AND 9999999);
ALTER TABLE varnel.remessa ADD COLUMN IF NOT EXISTS "TERMO" varchar(19);
CREATE UNIQUE INDEX IF NOT EXISTS remessa_sequencial_arquivo ON varnel.remessa ("SEQUENCIAL_ARQUIVO");

-- The return files imported, by the SHA-256 of their bytes: the same file
-- imported again is known and changes nothing.
CREATE TABLE IF NOT EXISTS varnel.retorno_importado (
    "HASH"         char(64) PRIMARY KEY,
    "ARQUIVO"      varchar(255) NOT NULL,
    "ESTACAO"      varchar(63) NOT NULL,
    "LINHAS"       integer NOT NULL,
    "APLICADAS"    integer NOT NULL,
    "IMPORTADO_EM" timestamptz NOT NULL DEFAULT now()
);
GRANT SELECT, INSERT ON varnel.retorno_importado TO varnel_usuarios;
