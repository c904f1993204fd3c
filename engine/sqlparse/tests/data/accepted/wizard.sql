-- What the SQL wizard builds from its pages: columns with functions and aliases, joins, grouping,
-- conditions on groups, set operations and subqueries.

----
SELECT DISTINCT Druh FROM Stromy ORDER BY 1
----
SELECT Druh, COUNT(*) AS Pocet, AVG(Obvod) AS Prumer, MIN(Vyska), MAX(Vyska), SUM(Obvod) Soucet
FROM Stromy
GROUP BY Druh
HAVING COUNT(*) > 10
ORDER BY Pocet DESC
----
SELECT o.Nazev, COUNT(s.ID) FROM Oblasti o LEFT OUTER JOIN Stromy s ON s.Oblast = o.ID GROUP BY o.Nazev
----
SELECT Oblast, MED(Obvod), STD(Obvod), LIST(Druh) FROM Stromy GROUP BY Oblast LOCALE 1029, Stromy.Druh COLLATE 'cs-CZ'
----
SELECT s.ID, k.Nazev FROM Stromy s RIGHT OUTER JOIN Katalog k ON k.Kod = s.Druh WHERE k.Platny = TRUE
----
SELECT * FROM Stromy s FULL OUTER JOIN Kere k ON s.Oblast = k.Oblast
----
SELECT * FROM Stromy s FULL JOIN Kere k USING (Oblast, Ulice)
----
SELECT * FROM Stromy CROSS JOIN Oblasti
----
SELECT * FROM Stromy s RIGHT JOIN Oblasti o ON s.Oblast = o.ID
----
SELECT * FROM Stromy NATURAL INNER JOIN Oblasti
----
SELECT ID, 'strom' AS Druh FROM Stromy UNION SELECT ID, 'ker' FROM Kere UNION ALL SELECT ID, 'plot' FROM Zivoplot ORDER BY 1
----
SELECT ID FROM Stromy EXCEPT DISTINCT SELECT Objekt FROM Udrzba
----
SELECT ID FROM Stromy INTERSECT ALL SELECT Objekt FROM Udrzba INTERSECT DISTINCT SELECT Objekt FROM Kontroly
----
SELECT * FROM Stromy WHERE EXISTS (SELECT * FROM Udrzba WHERE Udrzba.Objekt = Stromy.ID)
----
SELECT * FROM Stromy WHERE NOT EXISTS (SELECT 1 FROM Udrzba u WHERE u.Objekt = Stromy.ID AND u.Termin > CURRENT_DATE)
----
SELECT * FROM Stromy WHERE Obvod > ALL (SELECT Obvod FROM Kere)
----
SELECT * FROM Stromy WHERE Obvod >= ANY (SELECT Obvod FROM Kere) OR Vyska < SOME (SELECT Vyska FROM Kere)
----
SELECT * FROM Stromy WHERE UNIQUE (SELECT Druh FROM Katalog WHERE Katalog.Kod = Stromy.Druh)
----
SELECT ID, CASE Stav WHEN 1 THEN 'zdravý' WHEN 2 THEN 'poškozený' ELSE 'neznámý' END AS StavText FROM Stromy
----
SELECT ID, CASE WHEN Obvod < 50 THEN 'malý' WHEN Obvod < 150 THEN 'střední' ELSE NULL END FROM Stromy
----
SELECT CAST(Obvod AS VARCHAR(10)) || ' cm', CAST(NULL AS INTEGER), CAST(Vysadba AS TIMESTAMP) FROM Stromy
----
SELECT EXTRACT(QUARTER FROM Termin), EXTRACT(MONTH FROM Termin), EXTRACT(DAY FROM Termin), EXTRACT(HOUR FROM Termin),
  EXTRACT(MINUTE FROM Termin), EXTRACT(SECOND FROM Termin), EXTRACT(DAYOFYEAR FROM Termin), EXTRACT(ISODAYOFWEEK FROM Termin),
  EXTRACT(ISOWEEK FROM Termin), EXTRACT(ISOMONTH FROM Termin), EXTRACT(ISOYEAR FROM Termin), EXTRACT(ISOWEEKOFMONTH FROM Termin),
  EXTRACT(ISODAYOFMONTH FROM Termin), EXTRACT(ISODAYOFYEAR FROM Termin)
FROM Udrzba
----
SELECT SUBSTRING(Druh FROM 1 FOR 5), SUBSTRING(Druh FROM RIGHT 2), SUBSTRING(Druh FROM 2 TO LEFT 4 USING OCTETS),
  SUBSTRING(Druh FROM LEFT 1 FOR RIGHT 3 USING CHARACTERS), SUBSTRING(Druh SIMILAR TO '%a%' IGNORE CASE GROUP 1),
  SUBSTRING(Druh SIMILAR '%(a)%')
FROM Stromy
----
SELECT TRIM(Druh), TRIM(LEADING FROM Druh), TRIM(TRAILING ' ' FROM Druh), TRIM(BOTH 'x' FROM Druh), TRIM(' ')
FROM Stromy
----
SELECT POSITION('a' IN Druh), POSITION('ř' IN Druh USING OCTETS), CHAR_LENGTH(Druh), CHARACTER_LENGTH(Druh USING OCTETS),
  OCTET_LENGTH(Druh)
FROM Stromy
----
SELECT COALESCE(Poznamka, Druh, '-'), NULLIF(Obvod, 0), OVERLAY(Druh PLACING 'X' FROM 2 FOR 1),
  OVERLAY(Vysadba PLACING 2020 IN YEAR)
FROM Stromy
----
SELECT * FROM Stromy WHERE Druh SIMILAR TO '(Tilia|Acer)%' AND Poznamka NOT SIMILAR '%suchý%' IGNORE CASE
----
SELECT * FROM Stromy WHERE Druh LIKE 'A%' ESCAPE '!' IGNORE CASE
----
SELECT * FROM Stromy WHERE (Oblast) MATCH (SELECT ID FROM Oblasti)
----
SELECT * FROM Stromy WHERE Oblast MATCH UNIQUE FULL (SELECT ID FROM Oblasti)
----
SELECT * FROM Stromy WHERE Oblast MATCH PARTIAL (SELECT ID FROM Oblasti) AND Oblast MATCH SIMPLE (SELECT ID FROM Oblasti)
----
SELECT * FROM Stromy WHERE Chranen IS TRUE OR Chranen IS NOT FALSE OR Chranen IS UNKNOWN
----
SELECT * FROM Dokumenty WHERE CONTAINS(FT_Text, 'lípa' AND NOT 'suchá' OR STARTS WITH 'jír')
----
SELECT * FROM Dokumenty WHERE CONTAINS(FT_Text, NOT STARTS WITH 'kaš' AND 'park')
----
SELECT Oblast, SUM(Plocha) FROM (SELECT Oblast, Plocha FROM Travniky UNION ALL SELECT Oblast, Plocha FROM Zahony) AS p GROUP BY Oblast
----
SELECT p.* FROM ((Stromy s JOIN Oblasti o ON s.Oblast = o.ID) JOIN Obce b ON o.Obec = b.ID) AS p
----
SELECT * FROM (Stromy s JOIN Oblasti o ON s.Oblast = o.ID) AS j (a, b, c)
----
SELECT * FROM Stromy s JOIN Oblasti o ON s.Oblast = o.ID AS j
----
SELECT a FROM (SELECT a FROM t UNION SELECT a FROM u) v
----
SELECT * FROM ((SELECT a FROM t) UNION (SELECT a FROM u)) AS v
----
SELECT * FROM t JOIN (u JOIN w ON u.a = w.a) ON t.a = u.a
----
SELECT * FROM t JOIN ((SELECT a FROM u) AS x JOIN w ON x.a = w.a) AS y ON t.a = y.a
----
SELECT * FROM t JOIN (SELECT a FROM u UNION SELECT a FROM w) z ON t.a = z.a
----
SELECT (SELECT COUNT(*) FROM Udrzba u WHERE u.Objekt = s.ID) AS Pocet FROM Stromy s
----
SELECT * FROM Stromy WHERE ID IN (SELECT Objekt FROM Udrzba) AND Druh IN ('Acer', 'Tilia')
----
SELECT Stromy.*, 1 + 2 * 3 - 4 / 2, -Obvod, 1.5e3, .5, 2., 'a' || 'b' || Druh FROM Stromy
----
(SELECT a FROM t)
----
(SELECT a FROM t UNION SELECT b FROM u)
----
((SELECT a FROM t) INTERSECT (SELECT b FROM u))
----
TABLE(Vypis(2024)) UNION SELECT * FROM Archiv
----
SELECT * FROM TABLE(Data.Vypis(2024, 'a')) v
