-- A title entered from an NF-e keeps its note's access key and issue date
-- (both empty for titles typed by hand): the key finds the titles of a note
-- cancelled later, and the custodians' file layout carries both.
ALTER TABLE varnel.titulo ADD COLUMN IF NOT EXISTS "CHAVE_NFE" varchar(44);
ALTER TABLE varnel.titulo ADD COLUMN IF NOT EXISTS "EMISSAO_NFE" date;
CREATE INDEX IF NOT EXISTS titulo_chave_nfe ON varnel.titulo ("CHAVE_NFE");
