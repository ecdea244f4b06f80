-- Schema ORVEX: the host's session answers and the user texts of error messages.
CREATE TABLE ORVEX.SESSAO (
  ID             NUMBER(1) PRIMARY KEY CHECK (ID = 1),
  USUARIO        VARCHAR2(30),
  CODIGO_EMPRESA NUMBER(5),
  NO_INSERT      NUMBER(1),
  NO_UPDATE      NUMBER(1),
  NO_DELETE      NUMBER(1)
);
CREATE TABLE ORVEX.MENSAGEM_ERRO (
  TRECHO     VARCHAR2(200) NOT NULL,  -- part of the raw message that selects this text
  MENSAGEM   VARCHAR2(2000) NOT NULL,
  PRIORIDADE NUMBER(3) DEFAULT 100
);
CREATE TABLE ORVEX.ORACLE_SEQUENCES (
  SEQUENCE_NAME VARCHAR2(128) PRIMARY KEY COLLATE NOCASE,
  LAST_NUMBER   INTEGER NOT NULL,
  INCREMENT_BY  INTEGER NOT NULL DEFAULT 1
);

INSERT INTO ORVEX.SESSAO VALUES (1, 'ORVEX$ADMIN', 1, 0, 0, 0);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('UNIQUE constraint failed: FORMA_PAGAMENTO.CODIGO_FORMA_PAGAMENTO',
  'Já existe uma Forma de Pagamento com este código.' || char(13) || char(10) || 'Feche a tela e tente novamente.', 10);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('UNIQUE constraint failed', 'Registro já cadastrado.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('NOT NULL constraint failed', 'Existe um campo obrigatório não informado.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('CHECK constraint failed', 'Um dos valores informados não é aceito pelo cadastro.', 50);
INSERT INTO ORVEX.MENSAGEM_ERRO VALUES ('database is locked', 'O banco de dados está ocupado por outro usuário. Tente novamente.', 50);
