-- The demo's switch for a failing on-line accounting posting. While FALHA = 1, every change of a
-- payment method fails with a message carrying the CTB_ONLINE marker, as the host's posting
-- does when it cannot post; the module then records and shows the pending inconsistencies.
-- Run at every open (older databases get it too), so every statement is idempotent.
CREATE TABLE IF NOT EXISTS ORVEX_PDV.CONTABILIZACAO_ONLINE (
  ID    NUMBER(1) PRIMARY KEY CHECK (ID = 1),
  FALHA NUMBER(1) DEFAULT 0 CHECK (FALHA IN (0, 1))
);
INSERT OR IGNORE INTO ORVEX_PDV.CONTABILIZACAO_ONLINE VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS ORVEX_PDV.TRG_FORMA_PAGAMENTO_CTB_INS BEFORE INSERT ON FORMA_PAGAMENTO
  WHEN (SELECT FALHA FROM CONTABILIZACAO_ONLINE WHERE ID = 1) = 1
BEGIN
  SELECT RAISE(ABORT, 'ORA-20900: CTB_ONLINE - Falha na contabilização on-line da forma de pagamento.');
END;
CREATE TRIGGER IF NOT EXISTS ORVEX_PDV.TRG_FORMA_PAGAMENTO_CTB_UPD BEFORE UPDATE ON FORMA_PAGAMENTO
  WHEN (SELECT FALHA FROM CONTABILIZACAO_ONLINE WHERE ID = 1) = 1
BEGIN
  SELECT RAISE(ABORT, 'ORA-20900: CTB_ONLINE - Falha na contabilização on-line da forma de pagamento.');
END;
CREATE TRIGGER IF NOT EXISTS ORVEX_PDV.TRG_FORMA_PAGAMENTO_CTB_DEL BEFORE DELETE ON FORMA_PAGAMENTO
  WHEN (SELECT FALHA FROM CONTABILIZACAO_ONLINE WHERE ID = 1) = 1
BEGIN
  SELECT RAISE(ABORT, 'ORA-20900: CTB_ONLINE - Falha na contabilização on-line da forma de pagamento.');
END;
