-- Roles and the audit trail. Run as a superuser (it makes cluster roles and
-- hands the schema over to its owner role). The stations stop logging in as
-- a superuser: each person gets a login role in varnel_usuarios (README).
-- Two roles of the cluster (so they may exist already, from another
-- database): varnel_dono owns the schema and everything in it, and nobody
-- logs in as it; varnel_usuarios is the group of the people who use the
-- program, holding exactly the rights the program needs (the grants at the
-- end). Each person logs in with a role of their own in that group.
DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'varnel_dono') THEN
        CREATE ROLE varnel_dono NOLOGIN;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL; -- made meanwhile by another session
END
$$;
DO $$
BEGIN
    IF NOT EXISTS (SELECT FROM pg_catalog.pg_roles WHERE rolname = 'varnel_usuarios') THEN
        CREATE ROLE varnel_usuarios NOLOGIN;
    END IF;
EXCEPTION WHEN duplicate_object OR unique_violation THEN
    NULL;
END
$$;

-- The schema and the tables made before this version pass to the owner
-- role (a table's sequence and indexes go with it).
ALTER SCHEMA varnel OWNER TO varnel_dono;
ALTER TABLE varnel.parametros OWNER TO varnel_dono;
ALTER TABLE varnel.sacado OWNER TO varnel_dono;
ALTER TABLE varnel.titulo OWNER TO varnel_dono;
ALTER TABLE varnel.remessa OWNER TO varnel_dono;
ALTER TABLE varnel.versao_esquema OWNER TO varnel_dono;
SET LOCAL ROLE varnel_dono;

-- The audit trail: one row per row inserted, updated or deleted in titulo,
-- sacado and parametros, written by the triggers below whoever changes the
-- data (the program, psql, anything else). Who: the login role of the
-- session; where: the connection's application_name, which the program sets
-- to the station's name. antes and depois hold the columns that changed (the
-- whole row, empty columns left out, for an insert or a delete).
CREATE TABLE IF NOT EXISTS varnel.auditoria (
    id       bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    quando   timestamptz NOT NULL,
    usuario  text NOT NULL,
    estacao  text NOT NULL,
    tabela   text NOT NULL,
    chave    text,
    operacao varchar(1) NOT NULL CHECK (operacao IN ('I', 'U', 'D')),
    antes    jsonb,
    depois   jsonb
);
CREATE INDEX IF NOT EXISTS auditoria_registro ON varnel.auditoria (tabela, chave);

-- One statement, one insert into the trail, however many rows it changed:
-- statement-level triggers see the rows through their transition tables.
-- The function runs with its owner's rights (the people who use the program
-- cannot write the trail themselves) and a search path that no session can
-- bend. Its argument names the table's key column (none for parametros, a
-- single row).
CREATE OR REPLACE FUNCTION varnel.auditoria_registra() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    -- Compiling these statements would cost more than running them.
    SET jit = off
    AS $$
DECLARE
    coluna_chave text := TG_ARGV[0];
    estacao text := coalesce(current_setting('application_name', true), '');
    coluna name;
    antes text := '';
    depois text := '';
    iguais text := '';
    quantas integer := 0;
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO varnel.auditoria (quando, usuario, estacao, tabela, chave, operacao, depois)
        SELECT now(), session_user, estacao, TG_TABLE_NAME, r ->> coluna_chave, 'I', jsonb_strip_nulls(r)
        FROM (SELECT to_jsonb(n) AS r FROM novas n) x;
        RETURN NULL;
    ELSIF TG_OP = 'DELETE' THEN
        INSERT INTO varnel.auditoria (quando, usuario, estacao, tabela, chave, operacao, antes)
        SELECT now(), session_user, estacao, TG_TABLE_NAME, r ->> coluna_chave, 'D', jsonb_strip_nulls(r)
        FROM (SELECT to_jsonb(o) AS r FROM antigas o) x;
        RETURN NULL;
    END IF;

    -- An update: the changed columns of each row, compared in their own
    -- types (cheaper than comparing the rows as jsonb). The statement is
    -- built from the table's columns, so a column added later is traced too;
    -- jsonb_build_object takes at most 100 arguments, hence a new one every
    -- 40 columns.
    FOR coluna IN
        SELECT a.attname FROM pg_catalog.pg_attribute a
        WHERE a.attrelid = TG_RELID AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum
    LOOP
        IF quantas % 40 = 0 THEN
            antes := antes || CASE WHEN quantas > 0 THEN ') || ' ELSE '' END || 'jsonb_build_object(';
            depois := depois || CASE WHEN quantas > 0 THEN ') || ' ELSE '' END || 'jsonb_build_object(';
        ELSE
            antes := antes || ', ';
            depois := depois || ', ';
        END IF;
        IF quantas > 0 THEN
            iguais := iguais || ', ';
        END IF;
        antes := antes || format('%1$L, CASE WHEN o.%1$I IS DISTINCT FROM n.%1$I THEN o.%1$I END', coluna);
        depois := depois || format('%1$L, CASE WHEN o.%1$I IS DISTINCT FROM n.%1$I THEN n.%1$I END', coluna);
        iguais := iguais || format('CASE WHEN o.%1$I IS NOT DISTINCT FROM n.%1$I THEN %1$L END', coluna);
        quantas := quantas + 1;
    END LOOP;
    antes := antes || ')';
    depois := depois || ')';
    iguais := 'ARRAY[' || iguais || ']::text[]';

    -- Old and new rows meet on the key (a single-row table has none); a row
    -- whose key itself changed is written as its whole old row and its
    -- whole new row. A row updated to what it was leaves nothing.
    IF coluna_chave IS NULL THEN
        EXECUTE format(
            'INSERT INTO varnel.auditoria (quando, usuario, estacao, tabela, chave, operacao, antes, depois)
             SELECT now(), session_user, $1, $2, NULL, ''U'', x.antes, x.depois
             FROM (SELECT %1$s - %3$s AS antes, %2$s - %3$s AS depois FROM antigas o CROSS JOIN novas n OFFSET 0) x
             WHERE x.antes <> ''{}''', antes, depois, iguais)
        USING estacao, TG_TABLE_NAME;
    ELSE
        EXECUTE format(
            'INSERT INTO varnel.auditoria (quando, usuario, estacao, tabela, chave, operacao, antes, depois)
             SELECT now(), session_user, $1, $2, x.chave, ''U'', x.antes, x.depois
             FROM (SELECT coalesce(n.%4$I, o.%4$I)::text AS chave,
                          CASE WHEN o.%4$I IS NULL OR n.%4$I IS NULL THEN jsonb_strip_nulls(to_jsonb(o))
                               ELSE %1$s - %3$s END AS antes,
                          CASE WHEN o.%4$I IS NULL OR n.%4$I IS NULL THEN jsonb_strip_nulls(to_jsonb(n))
                               ELSE %2$s - %3$s END AS depois
                   FROM antigas o FULL JOIN novas n ON o.%4$I = n.%4$I OFFSET 0) x
             WHERE coalesce(x.antes, x.depois) <> ''{}''', antes, depois, iguais, coluna_chave)
        USING estacao, TG_TABLE_NAME;
    END IF;
    RETURN NULL;
END
$$;

CREATE OR REPLACE TRIGGER auditoria_insert AFTER INSERT ON varnel.titulo
    REFERENCING NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra('COD_TITULO');
CREATE OR REPLACE TRIGGER auditoria_update AFTER UPDATE ON varnel.titulo
    REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra('COD_TITULO');
CREATE OR REPLACE TRIGGER auditoria_delete AFTER DELETE ON varnel.titulo
    REFERENCING OLD TABLE AS antigas FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra('COD_TITULO');
CREATE OR REPLACE TRIGGER auditoria_insert AFTER INSERT ON varnel.sacado
    REFERENCING NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra('COD_SACADO');
CREATE OR REPLACE TRIGGER auditoria_update AFTER UPDATE ON varnel.sacado
    REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra('COD_SACADO');
CREATE OR REPLACE TRIGGER auditoria_delete AFTER DELETE ON varnel.sacado
    REFERENCING OLD TABLE AS antigas FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra('COD_SACADO');
CREATE OR REPLACE TRIGGER auditoria_insert AFTER INSERT ON varnel.parametros
    REFERENCING NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra();
CREATE OR REPLACE TRIGGER auditoria_update AFTER UPDATE ON varnel.parametros
    REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra();
CREATE OR REPLACE TRIGGER auditoria_delete AFTER DELETE ON varnel.parametros
    REFERENCING OLD TABLE AS antigas FOR EACH STATEMENT EXECUTE FUNCTION varnel.auditoria_registra();

-- ===== Rights of varnel_usuarios, table by table =====
-- Exactly what the program does with each table; nothing else (no TRUNCATE,
-- no REFERENCES, no TRIGGER; no DDL: the schema's owner alone may). A new
-- table gets its line here and in its migration.
GRANT USAGE ON SCHEMA varnel TO varnel_usuarios;
-- The company's row: read, inserted by the company screen when missing,
-- edited by it and by the generation (the counter; also its FOR SHARE lock).
GRANT SELECT, INSERT, UPDATE ON varnel.parametros TO varnel_usuarios;
-- Payers are retired by their status, never deleted.
GRANT SELECT, INSERT, UPDATE ON varnel.sacado TO varnel_usuarios;
-- Titles: "Excluir da Lista" deletes an open title; new keys come from the
-- identity's sequence.
GRANT SELECT, INSERT, UPDATE, DELETE ON varnel.titulo TO varnel_usuarios;
GRANT USAGE ON SEQUENCE varnel."titulo_COD_TITULO_seq" TO varnel_usuarios;
-- The remittance record: written by the generation, its storage time by the
-- sending.
GRANT SELECT, INSERT ON varnel.remessa TO varnel_usuarios;
GRANT UPDATE ("ARMAZENADA_EM") ON varnel.remessa TO varnel_usuarios;
GRANT SELECT ON varnel.versao_esquema TO varnel_usuarios;
-- The trail is only read; the triggers write it with the owner's rights.
GRANT SELECT ON varnel.auditoria TO varnel_usuarios;
REVOKE ALL ON FUNCTION varnel.auditoria_registra() FROM PUBLIC;
-- ===== End of the rights of varnel_usuarios =====
