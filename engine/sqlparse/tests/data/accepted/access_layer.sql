-- What the database access layer builds for its tables: reads by key and range, record counts,
-- inserts, updates and deletes with parameters, table and index definitions, transactions.

----
SELECT * FROM "Stromy" WHERE "ID" = ?
----
SELECT "ID", "Druh", "Obvod", "Vyska", "Poznamka" FROM "Stromy" WHERE "Oblast" = ? AND "Stav" <> ? ORDER BY "ID"
----
SELECT COUNT(*) FROM "Stromy"
----
SELECT COUNT(*) FROM "Stromy" WHERE "Oblast" = :oblast
----
SELECT MAX("ID") FROM "Stromy"
----
SELECT * FROM "Stromy" WHERE "ID" >= ? AND "ID" <= ? ORDER BY "ID" ASC
----
INSERT INTO "Stromy" ("ID", "Druh", "Obvod", "Vyska", "Vysadba") VALUES (?, ?, ?, ?, ?)
----
INSERT INTO "Stromy" VALUES (1, 'Tilia cordata', 120, 14.5, DATE '2019-04-12', TRUE, NULL, DEFAULT)
----
INSERT INTO Udrzba (Objekt, Operace, Termin) VALUES (10, 3, TIMESTAMP '2024-05-01 08:00:00'), (11, 3, TIMESTAMP '2024-05-01 09:30:00')
----
INSERT INTO "Archiv" DEFAULT VALUES
----
INSERT INTO Archiv.Zmeny (Objekt, Kdy) SELECT ID, CURRENT_TIMESTAMP FROM Stromy WHERE Zmeneno = TRUE
----
UPDATE "Stromy" SET "Obvod" = ?, "Vyska" = ?, "Poznamka" = NULL WHERE "ID" = ?
----
UPDATE Stromy AS s SET s.Stav = DEFAULT, Kontrola = CURRENT_DATE
----
DELETE FROM "Stromy" WHERE "ID" = ?
----
DELETE FROM Udrzba
----
CREATE TABLE "Stromy" (
  "ID" AUTOINC,
  "Druh" VARCHAR(60) NOT NULL,
  "Obvod" INTEGER DEFAULT 0,
  "Vyska" FLOAT,
  "Vysadba" DATE,
  "Kaceni" DATETIME,
  "Chranen" BOOLEAN DEFAULT FALSE,
  "Poznamka" TEXT,
  "Foto" BLOB,
  "Verze" RECREV,
  "Guid" GUID DEFAULT NEWGUID,
  CONSTRAINT "PK_Stromy" PRIMARY KEY ("ID")
)
----
CREATE UNIQUE INDEX "IX_Druh" ON "Stromy" ("Druh" ASC, "Obvod" DESC)
----
CREATE INDEX IX_Oblast ON Data.Stromy (Oblast LOCALE 1029 IGNORE CASE, Nazev COLLATE 'cs-CZ' IGNORE NONSPACE IGNORE CASE DESC NULLS FIRST)
----
DROP TABLE "Stromy"
----
DROP TABLE IF EXISTS Data.Docasna RESTRICT
----
DROP INDEX "Stromy"."IX_Druh"
----
DROP INDEX IF EXISTS Data.Stromy.IX_Oblast
----
ALTER TABLE "Stromy" ADD COLUMN "Ozn" SHORTSTRING(10) DEFAULT ''
----
ALTER TABLE "Stromy" ADD CONSTRAINT UQ_Ozn UNIQUE (Ozn)
----
START TRANSACTION
----
START TRANSACTION SNAPSHOT
----
START TRANSACTION SERIALIZABLE
----
COMMIT
----
COMMIT WORK
----
ROLLBACK
----
ROLLBACK WORK
----
SELECT * FROM "<#tmp>"
----
SELECT "Stromy"."ID", "Oblasti"."Nazev" FROM "Stromy", "Oblasti" WHERE "Stromy"."Oblast" = "Oblasti"."ID"
