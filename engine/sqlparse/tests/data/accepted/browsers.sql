-- What the record browsers build from their filter, sort and search settings.

----
SELECT ID, Druh, Obvod FROM Stromy WHERE (Druh LIKE 'Tilia%' IGNORE CASE) ORDER BY Druh, ID
----
SELECT TOP 200 ID, Druh FROM Stromy WHERE Obvod BETWEEN 50 AND 120 ORDER BY Obvod DESC, ID
----
SELECT * FROM Stromy WHERE Oblast IN (1, 2, 5) AND NOT Chranen
----
SELECT * FROM Stromy WHERE Oblast NOT IN (SELECT ID FROM Oblasti WHERE Zrusena = TRUE)
----
SELECT * FROM Stromy WHERE Vysadba >= DATE '2020-01-01' AND Vysadba < DATE '2021-01-01'
----
SELECT * FROM Stromy WHERE Poznamka IS NOT NULL AND Poznamka <> ''
----
SELECT * FROM Stromy WHERE UPPER(Druh) LIKE UPPER(?) ESCAPE '\'
----
SELECT * FROM Stromy WHERE Druh NOT LIKE '%sp.%'
----
SELECT s.ID, s.Druh, o.Nazev AS Oblast, u.Posledni FROM Stromy s LEFT OUTER JOIN Oblasti o ON o.ID = s.Oblast LEFT JOIN (SELECT Objekt, MAX(Termin) AS Posledni FROM Udrzba GROUP BY Objekt) AS u ON u.Objekt = s.ID ORDER BY s.ID
----
SELECT * FROM Stromy WHERE ID = 10 OR ID = 20 OR (Druh = 'Acer' AND Obvod > 100)
----
SELECT * FROM Stromy WHERE Druh % 'Til' AND NOT (Druh %% 'Tilia x')
----
SELECT * FROM Stromy ORDER BY Druh COLLATE 'cs-CZ' IGNORE CASE ASC NULLS LAST, Stromy.ID
----
SELECT * FROM Stromy ORDER BY Poznamka NO NULLS
----
SELECT * FROM Stromy ORDER BY Poznamka NULLS ONLY
----
SELECT COUNT(*) FROM Stromy s INNER JOIN Oblasti o ON s.Oblast = o.ID WHERE o.Nazev = 'Střed'
----
SELECT Dřevina, Výška FROM Stromy WHERE Obec = 'Třebíč'
----
SELECT * FROM Stromy WHERE Stav = ? AND Oblast = ? AND Vysadba > ?
----
SELECT * FROM Stromy WHERE SYSTEM_ROW# > 100
----
SELECT * FROM x WHERE Obvod > 100;
----
SELECT * FROM x WHERE (Druh = 'Tilia cordata' OR Druh = 'Tilia platyphyllos') AND Obvod >= 80;
----
SELECT * FROM x WHERE Vyska * 100 / Obvod > 12.5;
----
SELECT * FROM x WHERE EXTRACT(YEAR FROM Vysadba) = 2019;
