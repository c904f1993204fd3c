-- Texts the parser refuses: each entry between lines of four hyphens gives the exact message
-- after "!! "; "!~ filter" wraps the text as a filter condition, "!~ short" asks for the short form
-- of the message (calculated columns, stored checks, EXECUTE IMMEDIATE).
----
!! Syntax error at line 1 pos 8: <builtin_function>, <stored_function>, '(', '*', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, ALL, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, CONTAINS, COUNT, DATE, DATETIME, DISTINCT, EXISTS, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NOT, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TOP, TRIM, TRUE, UNIQUE or UNKNOWN expected: FROM
SELECT FROM t
----
!! Syntax error at line 1 pos 1: #B, #F, #I, #L, #OPT, #S, #T, #V, '(', ';', <eof>, <identifier>, <quoted_name>, <quoted_temp_name>, ALTER, ASSERT, BEGIN, CALL, CLOSE, COMMIT, CREATE, DECLARE, DELETE, DISABLE, DROP, ENABLE, EXECUTE, FETCH, IF, INSERT, ITERATE, LEAVE, LOGMESSAGE, OPEN, REPEAT, RETURN, ROLLBACK, SELECT, SET, SIGNAL, START, TABLE, TRY, UPDATE, USE or WHILE expected: FROM
FROM t
----
!! Syntax error at line 1 pos 7: '(', '.', <identifier>, <quoted_name>, <quoted_temp_name>, AS, CROSS, FULL, INNER, JOIN, LEFT, NATURAL or RIGHT expected: *
selec * from t
----
!! Syntax error at line 1 pos 22: <builtin_function>, <stored_function>, '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, CONTAINS, COUNT, DATE, DATETIME, EXISTS, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NOT, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE, UNIQUE or UNKNOWN expected: 
SELECT a FROM t WHERE
----
!! Syntax error at line 1 pos 25: '(', ',', ';', <eof>, CROSS, EXCEPT, FULL, GROUP, HAVING, INNER, INTERSECT, JOIN, LEFT, NATURAL, ORDER, RIGHT, UNION or WHERE expected: x
SELECT a FROM t garbage x
----
!! Syntax error at line 1 pos 11: <builtin_function>, <stored_function>, '(', '*', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, CONTAINS, COUNT, DATE, DATETIME, EXISTS, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NOT, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE, UNIQUE or UNKNOWN expected: FROM
SELECT a, FROM t
----
!! Syntax error at line 1 pos 27: <builtin_function>, <stored_function>, '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, ALL, ANY, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, COUNT, DATE, DATETIME, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, SOME, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE or UNKNOWN expected: =
SELECT a FROM t WHERE a = = 1
----
!! Syntax error at line 1 pos 29: '(', '*', '+', '-', '.', '/', ';', <eof>, AND, EXCEPT, GROUP, HAVING, INTERSECT, OR, ORDER, UNION or || expected: =
SELECT a FROM t WHERE a = b = c
----
!! Syntax error at line 1 pos 10: <builtin_function>, <stored_function>, '(', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, COUNT, DATE, DATETIME, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE or UNKNOWN expected: -
SELECT - -1 FROM t
----
!! Syntax error at line 1 pos 29: <identifier>, <quoted_name>, <quoted_temp_name> or AS expected: 
SELECT * FROM TABLE(f(1, 2))
----
!! Syntax error at line 1 pos 23: '(', ',', '.', ';', <identifier>, <quoted_name>, <quoted_temp_name>, AS, CROSS, EXCEPT, FULL, GROUP, HAVING, INNER, INTERSECT, JOIN, LEFT, NATURAL, ORDER, RIGHT, UNION or WHERE expected: END
BEGIN SELECT 1 FROM t END
----
!! Syntax error at line 1 pos 22: '(', <identifier>, <quoted_name>, <quoted_temp_name>, ALTER, ASSERT, BEGIN, CALL, CATCH, CLOSE, COMMIT, CREATE, DECLARE, DELETE, DISABLE, DROP, ENABLE, EXECUTE, FETCH, IF, INSERT, ITERATE, LEAVE, LOGMESSAGE, OPEN, REPEAT, RETURN, ROLLBACK, SELECT, SET, SIGNAL, START, TABLE, TRY, UPDATE, USE or WHILE expected: END
TRY SELECT 1 FROM t; END
----
!! Syntax error at line 1 pos 26: IGNORE or RESTRICT expected: 
ALTER TABLE t RENAME TO u
----
!! Syntax error at line 1 pos 17: FUNCTION, PROCEDURE or TRIGGER expected: VIEW
CREATE OR ALTER VIEW v AS SELECT a FROM t
----
!! Syntax error at line 1 pos 13: '.' expected: 
DROP INDEX i
----
!! Syntax error at line 1 pos 43: ')', ',', CHECK, CONSTRAINT, DEFAULT, DESCRIPTION, IGNORE, NOT, PRIMARY, REFERENCES, UNIQUE or USE expected: LOCALE
CREATE TABLE t (a VARCHAR(10) COLLATE 'x' LOCALE 1029)
----
!! Syntax error at line 1 pos 31: ')', ',', CHARACTER, CHECK, CODEPAGE, COLLATE, CONSTRAINT, DEFAULT, DESCRIPTION, LOCALE, NOT, PRIMARY, REFERENCES or UNIQUE expected: IGNORE
CREATE TABLE t (a VARCHAR(10) IGNORE CASE)
----
!! Syntax error at line 1 pos 23: CROSS, FULL, INNER, JOIN, LEFT, NATURAL or RIGHT expected: 
(SELECT a FROM t) AS x
----
!! Syntax error at line 1 pos 21: '(', '*', '+', '-', '.', '/', ';', <eof>, AND, CROSS, EXCEPT, FULL, INNER, JOIN, LEFT, NATURAL, OR, RIGHT, UNION or || expected: AS
t1 JOIN t2 ON a = b AS y
----
!! Syntax error at line 1 pos 37: CROSS, FULL, INNER, JOIN, LEFT, NATURAL or RIGHT expected: 
CREATE VIEW v AS (SELECT a FROM t) q
----
!! Syntax error at line 1 pos 34: CROSS, FULL, INNER, JOIN, LEFT, NATURAL or RIGHT expected: 
INSERT INTO t (SELECT a FROM u) x
----
!! Syntax error at line 1 pos 42: CROSS, FULL, INNER, JOIN, LEFT, NATURAL or RIGHT expected: )
SELECT * FROM t JOIN ((SELECT a FROM u) q) ON t.a = q.a
----
!~ filter
!! Syntax error at line 1 pos 30: <eof> expected: DROP
a = 1; DROP TABLE t
----
!~ filter
!! Syntax error at line 1 pos 32: '*', '+', '-', '/', ';', AND, GROUP, HAVING, OR, ORDER or || expected: 
a = 1 --
----
!~ filter
!! Syntax error at line 1 pos 29: <eof> expected: ;
a = 1;
----
!~ filter
!! Syntax error at line 1 pos 29: '*', '+', '-', '/', ';', AND, GROUP, HAVING, OR, ORDER or || expected: UNION
a = 1 UNION SELECT * FROM t
----
!! Invalid token: error at line 1 pos 27
SELECT a FROM t WHERE b = 'abc
----
!! Invalid token: error at line 1 pos 8
SELECT ] FROM t
----
!! Invalid token: error at line 1 pos 10
SELECT a | b FROM t
----
!! Invalid token: error at line 1 pos 8
SELECT "ná" FROM t
----
!! Invalid token: error at line 1 pos 8
SELECT [0AF] FROM t
----
!! Invalid token: error at line 3 pos 11
SELECT a
FROM t
WHERE b = ]
----
!! Syntax error at line 3 pos 12: <builtin_function>, <stored_function>, '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, ALL, ANY, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, COUNT, DATE, DATETIME, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, SOME, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE or UNKNOWN expected: =
SELECT a
  FROM t
 WHERE a = = 1
----
!~ short
!! Syntax error at line 1 pos 12: '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, COUNT, DATE, DATETIME, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE or UNKNOWN expected
SELECT a + FROM t
----
!! Syntax error at line 1 pos 33: ',', ';', <eof>, EXCEPT, INTERSECT, NO, NULLS or UNION expected: ASC
SELECT a FROM t ORDER BY a DESC ASC
----
!! Syntax error at line 1 pos 25: <builtin_function>, <stored_function>, '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, COUNT, DATE, DATETIME, DEFAULT, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE or UNKNOWN expected: )
INSERT INTO t VALUES (1,)
----
!! Syntax error at line 1 pos 17: '=' expected: .
UPDATE t SET a.b.c = 1
----
!! Syntax error at line 1 pos 23: <identifier>, <quoted_name>, <quoted_temp_name>, CHECK, CONSTRAINT, FOREIGN, LIKE, PRIMARY or UNIQUE expected: )
CREATE TABLE t (a INT,)
----
!! Syntax error at line 1 pos 30: ')', CHARACTER, CODEPAGE, COLLATE or LOCALE expected: IGNORE
SELECT CAST(a AS VARCHAR(10) IGNORE CASE) FROM t
----
!! Syntax error at line 1 pos 10: ',', AUTOINC, BCD, BIGINT, BINARY, BLOB, BOOL, BOOLEAN, BYTE, BYTEARRAY, CHAR, CHARACTER, CLOB, CURSOR, DATE, DATETIME, DEC, DECIMAL, DOUBLE, DWORD, EXTENDED, FLOAT, FMTBCD, GUID, IMAGE, INT, INTEGER, LARGEINT, MONEY, NATIONAL, NCHAR, NCLOB, NSINGLECHAR, NTEXT, NULLSTRING, NUMERIC, NVARCHAR, REAL, RECREV, SHORTINT, SHORTSTRING, SINGLECHAR, SMALLINT, TEXT, TIME, TIMESTAMP, TINYINT, VARCHAR or WORD expected: 
DECLARE x
----
!! Syntax error at line 1 pos 13: INTO expected: 
FETCH FROM c
----
!! Syntax error at line 1 pos 23: <builtin_function>, <stored_function>, '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, COUNT, DATE, DATETIME, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE or UNKNOWN expected: *
SELECT COUNT(DISTINCT *) FROM t
----
!! Syntax error at line 1 pos 30: OBJECT expected: )
CREATE TABLE t (a NCHAR LARGE)
----
!! Syntax error at line 1 pos 18: <character_string_literal> expected: 
SET PASSWORDS ADD
----
!! Syntax error at line 1 pos 25: <builtin_function>, <stored_function>, '(', '*', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, ALL, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, CONTAINS, COUNT, DATE, DATETIME, DISTINCT, EXISTS, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NOT, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TOP, TRIM, TRUE, UNIQUE or UNKNOWN expected: 
SELECT 1 FROM t;; SELECT
----
!! Syntax error at line 1 pos 5: '(', '.', <identifier>, <quoted_name>, <quoted_temp_name>, AS, CROSS, FULL, INNER, JOIN, LEFT, NATURAL or RIGHT expected: 
OPEN
----
!! Syntax error at line 1 pos 29: BETWEEN, IN, LIKE or SIMILAR expected: =
SELECT a FROM t WHERE b NOT = 1
----
!! Syntax error at line 1 pos 20: '(', '*', '+', '-', '.', '/', FROM, SIMILAR or || expected: FOR
SELECT SUBSTRING(a FOR 2) FROM t
----
!! Syntax error at line 1 pos 29: <builtin_function>, <stored_function>, '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, COUNT, DATE, DATETIME, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, SELECT, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE or UNKNOWN expected: )
SELECT a FROM t WHERE x IN ()
----
!! Syntax error at line 1 pos 20: '(' expected: SELECT
CREATE TABLE #t AS SELECT a FROM u WITH DATA
----
!! Syntax error at line 1 pos 32: AS, BEGIN, CALLED, CONTAINS, DESCRIPTION, DETERMINISTIC, EXTERNAL, LANGUAGE, MODIFIES, NO, NOT, READS, RETURN or RETURNS expected: 
CREATE FUNCTION f() RETURNS INT
----
!! Syntax error at line 1 pos 37: '(', <identifier>, <quoted_name>, <quoted_temp_name>, ALTER, AS, ASSERT, BEGIN, CALL, CLOSE, COMMIT, CREATE, DECLARE, DELETE, DESCRIPTION, DISABLE, DROP, ENABLE, EXECUTE, FETCH, FOR, IF, INSERT, ITERATE, LEAVE, LOGMESSAGE, OPEN, REFERENCING, REPEAT, RETURN, ROLLBACK, SELECT, SET, SIGNAL, START, TABLE, TRY, UPDATE, USE, WHEN or WHILE expected: 
CREATE TRIGGER tr BEFORE INSERT ON t
----
!! Syntax error at line 1 pos 23: BY expected: a
SELECT a FROM t GROUP a
----
!! Syntax error at line 1 pos 27: '*', '+', '-', '/', ELSE, END, WHEN or || expected: FROM
SELECT CASE WHEN a THEN 1 FROM t
----
!! Syntax error at line 1 pos 29: <builtin_function>, <stored_function>, '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, COUNT, DATE, DATETIME, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE or UNKNOWN expected: 
SELECT a FROM t WHERE a LIKE
----
!! Syntax error at line 1 pos 22: '(', ALL, DISTINCT, SELECT or TABLE expected: 
SELECT a FROM t UNION
----
!! Syntax error at line 1 pos 16: DAY, DAYOFYEAR, HOUR, ISODAYOFMONTH, ISODAYOFWEEK, ISODAYOFYEAR, ISOMONTH, ISOWEEK, ISOWEEKOFMONTH, ISOYEAR, MINUTE, MONTH, QUARTER, SECOND or YEAR expected: WEEK
SELECT EXTRACT(WEEK FROM d) FROM t
----
!! Syntax error at line 1 pos 31: IGNORE or RESTRICT expected: 
ALTER TABLE t ALTER c CAST INT
----
!! Syntax error at line 3 pos 6: <builtin_function>, <stored_function>, '(', '-', ':', '?', 'N', 'U', 'X', <bracketed_binary_string_literal>, <character_string_literal>, <float_literal>, <identifier>, <quoted_name>, <quoted_temp_name>, <unsigned_integer_literal>, AVG, CASE, CAST, CHARACTER_LENGTH, CHAR_LENGTH, COALESCE, CONTAINS, COUNT, DATE, DATETIME, EXISTS, EXTRACT, FALSE, GUID, INTERVAL, LIST, MAX, MED, MIN, NOT, NULL, NULLIF, OCTET_LENGTH, OVERLAY, POSITION, STD, SUBSTRING, SUM, SYSTEM_ROW#, TIME, TIMESTAMP, TRIM, TRUE, UNIQUE or UNKNOWN expected: 
SELECT a FROM t
WHERE b = 1
  AND
----
!~ filter
!! Syntax error at line 1 pos 29: '*', '+', '-', '/', ';', AND, GROUP, HAVING, OR, ORDER or || expected: )
a = 1 ) UNION (SELECT * FROM t
----
!! Syntax error at line 1 pos 38: CROSS, FULL, INNER, JOIN, LEFT, NATURAL or RIGHT expected: )
SELECT * FROM (((((SELECT a FROM t) x) y) z)
----
!! Syntax error at line 1 pos 34: '*', '+', '-', '/', AND or || expected: 
SELECT a FROM t WHERE a BETWEEN 1
