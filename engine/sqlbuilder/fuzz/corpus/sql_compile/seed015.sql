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