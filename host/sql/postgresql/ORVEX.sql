-- Schema ORVEX on PostgreSQL: the host's session answers, the user texts of error messages and
-- the packages PKG_ORVEX and PKG_ERRO. Unquoted names fold to lower case (orvex.sessao), as the
-- module's unquoted Oracle names do; a package member PKG.MEMBER is the function pkg__member.
CREATE SCHEMA ORVEX;
CREATE TABLE ORVEX.SESSAO (
  ID             NUMERIC(1) PRIMARY KEY CHECK (ID = 1),
  USUARIO        VARCHAR(30),
  CODIGO_EMPRESA NUMERIC(5),
  NO_INSERT      NUMERIC(1),
  NO_UPDATE      NUMERIC(1),
  NO_DELETE      NUMERIC(1)
);
CREATE TABLE ORVEX.MENSAGEM_ERRO (
  TRECHO     VARCHAR(200) NOT NULL,  -- part of the raw message that selects this text
  MENSAGEM   VARCHAR(2000) NOT NULL,
  PRIORIDADE NUMERIC(3) DEFAULT 100
);

INSERT INTO ORVEX.SESSAO VALUES (1, 'ORVEX$ADMIN', 1, 0, 0, 0);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('UNIQUE constraint failed: FORMA_PAGAMENTO.CODIGO_FORMA_PAGAMENTO',
  'Já existe uma Forma de Pagamento com este código.' || chr(13) || chr(10) || 'Feche a tela e tente novamente.', 10);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('UNIQUE constraint failed', 'Registro já cadastrado.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('NOT NULL constraint failed', 'Existe um campo obrigatório não informado.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('CHECK constraint failed', 'Um dos valores informados não é aceito pelo cadastro.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('database is locked', 'O banco de dados está ocupado por outro usuário. Tente novamente.', 50);
-- The same user texts for this server's wording of the same faults (its messages in English).
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('duplicate key value violates unique constraint "forma_pagamento_codigo_forma_pagamento_key"',
  'Já existe uma Forma de Pagamento com este código.' || chr(13) || chr(10) || 'Feche a tela e tente novamente.', 10);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('duplicate key value violates unique constraint', 'Registro já cadastrado.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('violates not-null constraint', 'Existe um campo obrigatório não informado.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('violates check constraint', 'Um dos valores informados não é aceito pelo cadastro.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('value too long for type', 'Um dos valores informados não é aceito pelo cadastro.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('numeric field overflow', 'Um dos valores informados não é aceito pelo cadastro.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('lock timeout', 'O banco de dados está ocupado por outro usuário. Tente novamente.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('could not obtain lock', 'O banco de dados está ocupado por outro usuário. Tente novamente.', 50);

-- PKG_ORVEX: the session's company and permissions (1 forbids).
CREATE FUNCTION ORVEX.PKG_ORVEX__GET_EMPRESA() RETURNS NUMERIC LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN (SELECT CODIGO_EMPRESA FROM ORVEX.SESSAO WHERE ID = 1);
END $$;
CREATE FUNCTION ORVEX.PKG_ORVEX__GET_NO_INSERT() RETURNS NUMERIC LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN (SELECT NO_INSERT FROM ORVEX.SESSAO WHERE ID = 1);
END $$;
CREATE FUNCTION ORVEX.PKG_ORVEX__GET_NO_UPDATE() RETURNS NUMERIC LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN (SELECT NO_UPDATE FROM ORVEX.SESSAO WHERE ID = 1);
END $$;
CREATE FUNCTION ORVEX.PKG_ORVEX__GET_NO_DELETE() RETURNS NUMERIC LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN (SELECT NO_DELETE FROM ORVEX.SESSAO WHERE ID = 1);
END $$;

-- PKG_ERRO.MENSAGEM_ERRO: the user's text for a raw message, the most specific registered
-- fragment found in it (lowest priority first, a missing one before any, then the longest
-- fragment), else the raw text.
CREATE FUNCTION ORVEX.PKG_ERRO__MENSAGEM_ERRO(P_TEXTO TEXT) RETURNS TEXT LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN COALESCE((SELECT MENSAGEM FROM ORVEX.MENSAGEM_ERRO WHERE strpos(P_TEXTO, TRECHO) > 0
                   ORDER BY PRIORIDADE NULLS FIRST, length(TRECHO) DESC LIMIT 1), P_TEXTO);
END $$;
