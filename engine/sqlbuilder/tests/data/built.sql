-- Statements whose every part builds: each must print to a text that builds an equal tree, and that
-- text must print the same again.
----
SELECT * FROM Stromy
----
SELECT DISTINCT Druh, COUNT(*) AS Pocet, SUM(ALL Obvod), AVG(DISTINCT Vyska) FROM Stromy GROUP BY Druh HAVING COUNT(*) > 1 ORDER BY 2 DESC, Druh
----
SELECT s.ID, s.Druh AS "Druh stromu", u.Termin FROM Stromy s LEFT OUTER JOIN Udrzba u ON u.Objekt = s.ID AND u.Termin >= DATE '2024-01-01' WHERE s.Obvod BETWEEN 10 AND 200 OR NOT s.Chranen
----
SELECT a.x, b.y FROM Data.A AS a CROSS JOIN B b NATURAL FULL OUTER JOIN C USING (k, l) RIGHT JOIN D d ON d.k = a.x
----
SELECT TOP 10, 5 PERCENT ID FROM Stromy ORDER BY Obvod DESC NULLS LAST, ID ASC NULLS FIRST, Druh IGNORE CASE NO NULLS, Kod NULLS ONLY
----
SELECT TOP ? ID FROM Stromy WHERE Oblast = ? AND Druh LIKE 'A!%%' ESCAPE '!' IGNORE CASE
----
SELECT ID FROM Stromy WHERE Druh NOT LIKE 'Tilia%' AND Druh NOT SIMILAR TO '(Acer|Quercus).*' IGNORE CASE AND Oblast NOT IN (1, 2, 3) AND Kod IN ('a', 'b') AND Poznamka IS NOT NULL AND Chranen IS TRUE AND Stav IS NOT UNKNOWN
----
SELECT - Obvod * 2 + 3 / (Vyska - 1) || 'x', -(a + b) * c, a - b - c, a / b * c FROM T
----
SELECT 1, 12345678901234567890, 1.5, 2.5E3, 'It''s', N'národní', 'a' 'b', TRUE, FALSE, UNKNOWN, NULL, DATE '2024-03-01', TIME '12:30:00', TIMESTAMP '2024-03-01 12:30:00', DATETIME '2024-03-01 00:00:00', GUID '{12345678-1234-1234-1234-123456789ABC}', X'0A1B' '2C', INTERVAL '3' DAY, INTERVAL - '1-2' YEAR TO MONTH FROM T
----
SELECT CASE Druh WHEN 'Acer' THEN 1 WHEN 'Tilia' THEN 2 ELSE NULL END, CASE WHEN Obvod > 100 THEN 'velký' WHEN Obvod IS NULL THEN NULL END FROM Stromy
----
SELECT CAST(Obvod AS INTEGER), CAST(NULL AS VARCHAR(20)), CAST(Cena AS DECIMAL(10, 2)), CAST(x AS DATE), CAST(y AS FLOAT(2)), CAST(z AS NCHAR(5)), CAST(w AS BOOLEAN), CAST(v AS LARGEINT), CAST(u AS TIMESTAMP) FROM T
----
SELECT CHAR_LENGTH(Druh), CHARACTER_LENGTH(Druh USING OCTETS), OCTET_LENGTH(Druh), COALESCE(Poznamka, Druh, ''), NULLIF(Obvod, 0), POSITION('a' IN Druh), EXTRACT(YEAR FROM Vysadba), EXTRACT(ISOWEEK FROM Vysadba) FROM Stromy
----
SELECT SUBSTRING(Druh FROM 2 FOR 3), SUBSTRING(Druh FROM RIGHT 1 TO LEFT 2), SUBSTRING(Druh SIMILAR TO '%a' IGNORE CASE GROUP 1), OVERLAY(Druh PLACING 'x' FROM 2 FOR 1), TRIM(Druh), TRIM(LEADING 'x' FROM Druh), TRIM(TRAILING FROM Druh), SYSTEM_ROW# FROM Stromy
----
SELECT UPPER(Druh), LOWER(Druh), Db.Stromy.ID, Stromy.*, ABS(-1), NOW() FROM Db.Stromy WHERE UPPER(Druh) % 'AC' AND Druh %% 'X'
----
SELECT ID FROM Stromy UNION SELECT Objekt FROM Udrzba EXCEPT ALL SELECT ID FROM Vyrazene INTERSECT SELECT ID FROM Chranene ORDER BY 1
----
SELECT ID FROM (SELECT ID, Druh FROM Stromy WHERE Obvod > 10) s, (SELECT ID FROM A UNION SELECT ID FROM B) AS ab WHERE s.ID = ab.ID
----
SELECT * FROM Stromy s JOIN (SELECT Objekt FROM Udrzba) u ON u.Objekt = s.ID
----
(SELECT ID FROM A UNION SELECT ID FROM B) UNION ALL SELECT ID FROM C
----
#L+ #V- #T 30 #OPT::Dotazy::Rezim = 'strict' #F Feature + #B+ #I- #S- SELECT ID FROM A; SET PASSWORDS; SELECT ID FROM B;
----
SELECT a FROM A UNION SELECT b FROM B INTERSECT SELECT c FROM C ORDER BY 1
----
SELECT a FROM A INTERSECT SELECT b FROM B ORDER BY 1 DESC
----
(SELECT ID FROM A INTERSECT SELECT ID FROM B) INTERSECT SELECT ID FROM C EXCEPT SELECT ID FROM D INTERSECT ALL SELECT ID FROM E
----
SELECT ID FROM A WHERE x = ? UNION SELECT ID FROM B WHERE y = ? ORDER BY ID
----
SELECT Dřevina#1, "a b", "@x", "SELECT", "1a", Řada_2.Šířka FROM "Tab 1" Ř#x, Řada_2
----
SELECT "Druh--x", "a-b", "c(d)", "e f" FROM "t--"
----
SELECT a AS "<#tmp>", b AS "x y", c "SELECT" FROM t JOIN u USING ("k k", l) ORDER BY "x y", t."c-d"
----
SELECT o.Na(s.ID), d.o.F(1, 2), G() FROM Oblast o
----
SELECT "d b"."t x"."c y", "t x".*, "f g"(1) FROM "d b"."t x"
----
SELECT -? * 2, - ? AND f(1), a FROM t WHERE b = -? ORDER BY a
----
SELECT GUID 'a''b', 'x' FROM t
----
SELECT TOP 9, 0 a FROM t
----
SELECT s.ID FROM Stromy s WHERE EXISTS (SELECT * FROM Udrzba u WHERE u.Objekt = s.ID) AND NOT EXISTS (SELECT 1 FROM Oblasti WHERE Zrusena = TRUE)
----
SELECT ID FROM Stromy WHERE Oblast IN (SELECT ID FROM Oblasti) OR Druh NOT IN (SELECT Kod FROM Druhy WHERE Platny = FALSE)
----
SELECT ID FROM Stromy WHERE Obvod > ALL (SELECT Obvod FROM Stromy WHERE Oblast = 1) AND Obvod <= ANY (SELECT 100 FROM Oblasti) AND Vyska <> SOME (SELECT Vyska FROM Stromy)
----
SELECT ID, (SELECT MAX(Termin) FROM Udrzba u WHERE u.Objekt = s.ID) AS Posledni, - (SELECT COUNT(*) FROM Oblasti) FROM Stromy s
----
SELECT ID FROM Stromy WHERE UNIQUE (SELECT Druh FROM Stromy) AND Oblast MATCH UNIQUE FULL (SELECT ID FROM Oblasti) AND Oblast MATCH (SELECT ID FROM Oblasti)
----
SELECT ID FROM Stromy WHERE Druh % 'Ac' AND Druh %% 'Acer x' AND CAST(Kod AS BYTEARRAY(8)) IS NOT NULL
----
SELECT s.ID FROM (Stromy s JOIN Oblasti o ON o.ID = s.Oblast) JOIN Udrzba u ON u.Objekt = s.ID
----
DROP TABLE IF EXISTS "Data zelene"."Stromy a kere (2024)"
