-- A demonstration company with a few payers and open titles, for the local run.
INSERT INTO varnel.parametros ("NOME_EMPRESA", "CNPJ_EMPRESA", "NOME_FACTORING", "CNPJ_FACTORING", "EMAIL",
    "ENDERECO", "BAIRRO", "CIDADE", "ESTADO", "CEP", "SEQUENCIAL_REMESSA")
VALUES ('Comércio de Tecidos Aurora Ltda', '11222333000181', 'Fomento Mercantil Paraná', '45678912000155',
    'financeiro@aurora.example', 'RUA DAS PALMEIRAS, 120', 'CENTRO', 'CURITIBA', 'PR', '80010-000', 0);

INSERT INTO varnel.sacado ("COD_SACADO", "NOME_SACADO", "CPF_CNPJ", "ENDERECO", "BAIRRO", "COMPLEMENTO",
    "INSCEST", "CEP", "CIDADE", "ESTADO", "FONE", "FONE2", "EMAIL", "STATUS") VALUES
 (1, 'JOÃO DA CONCEIÇÃO', '52998224725', 'RUA XV DE NOVEMBRO, 500', 'CENTRO', 'SALA 3', '123456', '80020-310',
  'CURITIBA', 'PR', '(41)3222-1010', '(41)9988-7766', 'joao@example.com', 'A'),
 (2, 'MALHARIA SÃO BENTO LTDA', '98765432000198', 'AVENIDA BRASIL, 1500', 'JARDIM AMÉRICA', NULL, '9012345678',
  '01430-001', 'SÃO PAULO', 'SP', '(11)3030-4040', NULL, 'compras@saobento.example', 'A'),
 (3, 'ANA PAULA FERREIRA', '11144477735', 'RUA DAS FLORES, 45', 'BATEL', NULL, NULL, '80420-120',
  'CURITIBA', 'PR', '(41)3333-2222', NULL, NULL, 'I');

INSERT INTO varnel.titulo ("NUM_TITULO", "TIPO_TITULO", "DATA_ENTRADA", "VENCIMENTO", "VALOR_TITULO",
    "COD_SACADO", "CPF_CNPJ", "NOTA_FISCAL", "COMP", "BANCO", "AGENCIA", "CHEQUE", "C3", "CONTA", "STATUS") VALUES
 ('1001/1', 'DP', current_date, current_date + 30, 1530.75, 2, '98765432000198', '1001', NULL, NULL, NULL, NULL, NULL, NULL, 'A'),
 ('1001/2', 'DP', current_date, current_date + 60, 1530.75, 2, '98765432000198', '1001', NULL, NULL, NULL, NULL, NULL, NULL, 'A'),
 ('000123', 'CH', current_date, current_date + 15, 420.00, 1, '52998224725', NULL, '018', '001', '3456', '000123', '7', '12345-6', 'A'),
 ('NP-77', 'NP', current_date - 1, current_date + 45, 2999.90, 1, '52998224725', NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'A');
