-- The Zelkon database: every table and stored procedure the programs use.
--
-- Run it with the MariaDB client:
--   mariadb --database=zelkondb < base.sql   the schema goes into the client's default database
--   mariadb < base.sql                       no default database: zelkondb is created if needed
--                                            and receives the schema
-- It is idempotent: a second run leaves the same schema and every row where it was. It never
-- drops the database or a table (dbinstall and freshen carry rows over a rebuild in files that
-- lie in the database's folder), and it creates no view (dbinstall replaces every table's
-- tablespace). Every table is InnoDB in a tablespace of its own (innodb_file_per_table).
--
-- Conventions:
-- - Text is utf8mb4. Names that the programs look rows up by (logins, map, circle, element,
--   program, station-type and trap names) compare exactly, letter case and trailing blanks
--   included (utf8mb4_nopad_bin), as the programs compare them in memory: "ПС-1" and "пс-1"
--   are two elements, and a lookup by name never returns the other one's id.
-- - Number columns hold every value a program writes: signed where a program writes signed
--   values (a count byte of -1, a type byte taken as signed), unsigned 32-bit for addresses,
--   64-bit where a program writes 64-bit values.
-- - Columns stand in the order in which the programs write them; the server's text export of a
--   table (SELECT * ... INTO OUTFILE) is loaded back by position.
-- - Columns other than keys accept NULL: a program that binds an empty (null) text gets a row,
--   not an error.
-- - Every table has a primary key, so a carried-over file loaded twice cannot double the rows.

SET NAMES utf8mb4;
SET SESSION sql_mode = 'STRICT_TRANS_TABLES,ERROR_FOR_DIVISION_BY_ZERO,NO_ENGINE_SUBSTITUTION';

SET @zelkon_db = IFNULL(DATABASE(), 'zelkondb');
EXECUTE IMMEDIATE CONCAT('CREATE DATABASE IF NOT EXISTS `', REPLACE(@zelkon_db, '`', '``'), '`');
EXECUTE IMMEDIATE CONCAT('USE `', REPLACE(@zelkon_db, '`', '``'), '`');
-- LOAD DATA reads carried-over files in the database's character set.
ALTER DATABASE CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Users, programs and the event log

-- One row per user of the suite; the user's MySQL account has the same name as login_user.
CREATE TABLE IF NOT EXISTS rvsusers (
  idrvsusers           INT UNSIGNED NOT NULL AUTO_INCREMENT,
  login_user           VARCHAR(80) COLLATE utf8mb4_nopad_bin NOT NULL,
  FIO                  VARCHAR(255),
  post                 VARCHAR(255),
  date_change_password DATETIME,
  user_right           INT UNSIGNED NOT NULL DEFAULT 0,  -- bit i: right i; 0xFFFF administrator
  lastP                MEDIUMBLOB,                      -- password history (QDataStream)
  PRIMARY KEY (idrvsusers),
  UNIQUE KEY login_user (login_user)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The newest version of every program and station-type file ("B_P_<n>").
CREATE TABLE IF NOT EXISTS programms (
  idprogramms INT UNSIGNED NOT NULL AUTO_INCREMENT,
  name_prog   VARCHAR(255) COLLATE utf8mb4_nopad_bin NOT NULL,
  vers        VARCHAR(64),
  prog_data   LONGBLOB,                                 -- the whole file
  PRIMARY KEY (idprogramms),
  KEY name_prog (name_prog)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The common event log; rows are written through the account `logger`, which may only insert
-- (through add_log_work, which writes each row once).
CREATE TABLE IF NOT EXISTS log_work (
  idlog_work      BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  date_time_event DATETIME,
  user            VARCHAR(80),
  type_obj        INT UNSIGNED,
  id_obj          TEXT,
  num_po          INT UNSIGNED,
  num_event       INT UNSIGNED,                         -- class * 256 + code
  value_event     BIGINT UNSIGNED,
  deskribe        MEDIUMTEXT,
  PRIMARY KEY (idlog_work),
  KEY date_time_event (date_time_event)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The key of every row add_log_work wrote in the last 30 days: the writing program's run and
-- the row's number in it. A row sent again (its answer was lost, or a spool of an ended program
-- is written a second time) finds its key here and is not written twice.
CREATE TABLE IF NOT EXISTS log_keys (
  run     BIGINT UNSIGNED NOT NULL,
  serial  BIGINT UNSIGNED NOT NULL,
  written DATETIME NOT NULL,
  PRIMARY KEY (run, serial),
  KEY written (written)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Maps of the radio network

CREATE TABLE IF NOT EXISTS rvsmap (
  idrvsmap     INT UNSIGNED NOT NULL AUTO_INCREMENT,
  namemap      VARCHAR(255) COLLATE utf8mb4_nopad_bin,
  version      VARCHAR(64),                             -- save counter in decimal
  image        LONGBLOB,                                -- background (QDataStream of a QImage)
  imagevisible INT,
  widthmap     INT UNSIGNED,
  heightmap    INT UNSIGNED,
  scale        INT UNSIGNED,                            -- percent
  PRIMARY KEY (idrvsmap),
  KEY namemap (namemap)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Circles of a map.
CREATE TABLE IF NOT EXISTS krugrvs (
  idkrug     INT UNSIGNED NOT NULL AUTO_INCREMENT,
  namekrug   VARCHAR(255) COLLATE utf8mb4_nopad_bin,
  idrvsmap   INT UNSIGNED,
  anglename  INT,
  xcoordname INT,
  ycoordname INT,
  PRIMARY KEY (idkrug),
  KEY map_name (idrvsmap, namekrug)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Elements (stations) of a map. ip1 and ip2 hold an IPv4 address with its first octet in the
-- lowest byte.
CREATE TABLE IF NOT EXISTS station (
  uid          BIGINT NOT NULL AUTO_INCREMENT,
  namest       VARCHAR(255) COLLATE utf8mb4_nopad_bin,
  idrvsmap     INT UNSIGNED,
  comments     TEXT,
  kruglist     MEDIUMBLOB,                              -- circle ids (QDataStream)
  idtypest     INT,
  ip1          INT UNSIGNED,
  ip2          INT UNSIGNED,
  maskavst     INT,
  dismonitor   INT,
  countdiap    INT,
  xcoordst     INT,
  ycoordst     INT,
  anglenamest  INT,
  xcoordnamest INT,
  ycoordnamest INT,
  codest       INT,
  refgeoel     BIGINT,
  PRIMARY KEY (uid),
  KEY map_name (idrvsmap, namest),
  KEY ip1 (ip1)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Links between two elements of a map.
CREATE TABLE IF NOT EXISTS soedst (
  uid        INT UNSIGNED NOT NULL AUTO_INCREMENT,
  idrvsmap   INT UNSIGNED,
  idstation1 BIGINT,
  idstation2 BIGINT,
  PRIMARY KEY (uid),
  KEY idrvsmap (idrvsmap)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- GPS text and picket kilometres of an element: one row per element.
CREATE TABLE IF NOT EXISTS rvs_st_coord (
  id_stantion BIGINT NOT NULL,
  id_map      INT UNSIGNED,
  GPS_coord   VARCHAR(255),
  Piket_km    MEDIUMBLOB,                               -- picket kilometres (QDataStream)
  PRIMARY KEY (id_stantion),
  KEY id_map (id_map)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Track sectors between two elements of a map, and their points.
CREATE TABLE IF NOT EXISTS rvs_way_sectors (
  id_sector    INT NOT NULL AUTO_INCREMENT,
  id_rvsmap    INT UNSIGNED,
  id_stantion1 BIGINT,
  id_stantion2 BIGINT,
  PRIMARY KEY (id_sector),
  KEY id_rvsmap (id_rvsmap)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS rvs_coord_points (
  id_point  BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
  id_sector INT,
  Picket_KM INT,
  Latitude  INT UNSIGNED,
  Longitude INT UNSIGNED,
  Polus     INT UNSIGNED,
  PRIMARY KEY (id_point),
  KEY id_sector (id_sector)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Tables of the map that the programs grant but do not read or write themselves.
CREATE TABLE IF NOT EXISTS autorelements (idautorelements INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idautorelements)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS boundsmap (idboundsmap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idboundsmap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS elementsmap (idelementsmap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idelementsmap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS idkmap (ididkmap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (ididkmap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS nodemap (idnodemap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idnodemap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS relationsmap (idrelationsmap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idrelationsmap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS rolemap (idrolemap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idrolemap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS tablemap (idtablemap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idtablemap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS tagsmap (idtagsmap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idtagsmap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS type_st (idtype_st INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idtype_st)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS typeelementmap (idtypeelementmap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idtypeelementmap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS waymap (idwaymap INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idwaymap)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Station types, traps and settings templates

-- Station types as the station-type editor registers them.
CREATE TABLE IF NOT EXISTS rvsprototipe (
  idRVSPrototipe INT UNSIGNED NOT NULL AUTO_INCREMENT,
  RVSPrName      VARCHAR(255) COLLATE utf8mb4_nopad_bin,
  PRIMARY KEY (idRVSPrototipe),
  KEY RVSPrName (RVSPrName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Traps of every station type and whether each is forwarded (Locked 0) or not (above 0).
CREATE TABLE IF NOT EXISTS traplist (
  idtraplist  INT UNSIGNED NOT NULL AUTO_INCREMENT,
  id_rvspro   INT UNSIGNED,                             -- rvsprototipe.idRVSPrototipe
  Description VARCHAR(1024) COLLATE utf8mb4_nopad_bin,
  Locked      INT NOT NULL DEFAULT 0,
  PRIMARY KEY (idtraplist),
  KEY id_rvspro (id_rvspro)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Settings templates of the configurator (keyed by station-type number) and of the repeater
-- tool (keyed by its prototype's idRVSPrototipe); date_time is the text the program wrote.
CREATE TABLE IF NOT EXISTS rvsprototipeshablon (
  id_shablon       INT UNSIGNED NOT NULL AUTO_INCREMENT,
  num_rvsprototipe BIGINT,
  date_time        VARCHAR(32),
  description      TEXT,
  shablon_data     MEDIUMBLOB,
  PRIMARY KEY (id_shablon),
  KEY num_rvsprototipe (num_rvsprototipe)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Reference data of the station types that the programs grant but do not read or write.
CREATE TABLE IF NOT EXISTS rvsprconfpages (idrvsprconfpages INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idrvsprconfpages)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS rvsprstatuses (idrvsprstatuses INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idrvsprstatuses)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS oidlist (idoidlist INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idoidlist)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS oidmask (idoidmask INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idoidmask)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS ext_po (idext_po INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idext_po)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Tables that the database installer carries over a rebuild and nothing else reads or writes.

CREATE TABLE IF NOT EXISTS rvsabonents (idrvsabonents INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idrvsabonents)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS rvs_reg_data (idrvs_reg_data INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idrvs_reg_data)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS rvs_reg_stream (idrvs_reg_stream INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idrvs_reg_stream)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
CREATE TABLE IF NOT EXISTS rvs_reg_stream_data (idrvs_reg_stream_data INT UNSIGNED NOT NULL AUTO_INCREMENT, PRIMARY KEY (idrvs_reg_stream_data)) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- ---------------------------------------------------------------------------------------------
-- Stored procedures. None returns a result set: the map editor finds every new row again by its
-- name (its id is also LAST_INSERT_ID() of the session).

DELIMITER //

-- One new map row; the 4th and 9th arguments are always 0 from the map editor and are not kept.
CREATE OR REPLACE PROCEDURE add_rvs_map(
  IN p_namemap      VARCHAR(255),
  IN p_version      VARCHAR(64),
  IN p_image        LONGBLOB,
  IN p_unused4      INT,
  IN p_imagevisible INT,
  IN p_widthmap     INT UNSIGNED,
  IN p_heightmap    INT UNSIGNED,
  IN p_scale        INT UNSIGNED,
  IN p_unused9      INT)
BEGIN
  INSERT INTO rvsmap (namemap, version, image, imagevisible, widthmap, heightmap, scale)
  VALUES (p_namemap, p_version, p_image, p_imagevisible, p_widthmap, p_heightmap, p_scale);
END //

-- One new circle of a map; the map editor passes 0 for the label's angle and position.
CREATE OR REPLACE PROCEDURE add_krug_rvs(
  IN p_namekrug   VARCHAR(255),
  IN p_idrvsmap   INT UNSIGNED,
  IN p_anglename  INT,
  IN p_xcoordname INT,
  IN p_ycoordname INT)
BEGIN
  INSERT INTO krugrvs (namekrug, idrvsmap, anglename, xcoordname, ycoordname)
  VALUES (p_namekrug, p_idrvsmap, p_anglename, p_xcoordname, p_ycoordname);
END //

-- One new element of a map. Positions come from the scene as fractions and are kept rounded.
CREATE OR REPLACE PROCEDURE add_stantion(
  IN p_namest       VARCHAR(255),
  IN p_idrvsmap     INT UNSIGNED,
  IN p_kruglist     MEDIUMBLOB,
  IN p_idtypest     INT,
  IN p_ip1          INT UNSIGNED,
  IN p_ip2          INT UNSIGNED,
  IN p_maskavst     INT,
  IN p_dismonitor   INT,
  IN p_countdiap    INT,
  IN p_xcoordst     DOUBLE,
  IN p_ycoordst     DOUBLE,
  IN p_anglenamest  INT,
  IN p_xcoordnamest DOUBLE,
  IN p_ycoordnamest DOUBLE,
  IN p_codest       INT,
  IN p_refgeoel     BIGINT)
BEGIN
  INSERT INTO station (namest, idrvsmap, kruglist, idtypest, ip1, ip2, maskavst, dismonitor,
                       countdiap, xcoordst, ycoordst, anglenamest, xcoordnamest, ycoordnamest,
                       codest, refgeoel)
  VALUES (p_namest, p_idrvsmap, p_kruglist, p_idtypest, p_ip1, p_ip2, p_maskavst, p_dismonitor,
          p_countdiap, ROUND(p_xcoordst), ROUND(p_ycoordst), p_anglenamest,
          ROUND(p_xcoordnamest), ROUND(p_ycoordnamest), p_codest, p_refgeoel);
END //

-- One new link between two elements (their uids) of a map; its uid is never 0.
CREATE OR REPLACE PROCEDURE add_soed_stantion(
  IN p_idrvsmap   INT UNSIGNED,
  IN p_idstation1 BIGINT,
  IN p_idstation2 BIGINT)
BEGIN
  INSERT INTO soedst (idrvsmap, idstation1, idstation2)
  VALUES (p_idrvsmap, p_idstation1, p_idstation2);
END //

-- The GPS text and picket kilometres of an element; a second call for the element replaces
-- the first.
CREATE OR REPLACE PROCEDURE add_st_coords(
  IN p_id_stantion BIGINT,
  IN p_id_map      INT UNSIGNED,
  IN p_gps_coord   VARCHAR(255),
  IN p_piket_km    MEDIUMBLOB)
BEGIN
  INSERT INTO rvs_st_coord (id_stantion, id_map, GPS_coord, Piket_km)
  VALUES (p_id_stantion, p_id_map, p_gps_coord, p_piket_km)
  ON DUPLICATE KEY UPDATE id_map = VALUES(id_map), GPS_coord = VALUES(GPS_coord),
                          Piket_km = VALUES(Piket_km);
END //

-- One row of the event log, written at most once whatever is sent again: the key goes into
-- log_keys and the row into log_work in one transaction (the caller's, when it has one open), and
-- a key that is there already (committed, or still being written by a copy sent before) makes
-- the call write nothing. Keys older than 30 days go, two at each written row, so the table
-- keeps about a month of keys. The columns are those of the event log's insert, in its order;
-- texts are bound as texts and converted by the insert, so a refused value names its column.
-- `logger` may call it (and insert into log_work), and can neither read nor change a row.
CREATE OR REPLACE PROCEDURE add_log_work(
  IN p_run             BIGINT UNSIGNED,
  IN p_serial          BIGINT UNSIGNED,
  IN p_date_time_event TEXT,
  IN p_user            TEXT,
  IN p_type_obj        INT UNSIGNED,
  IN p_id_obj          TEXT,
  IN p_num_po          INT UNSIGNED,
  IN p_num_event       INT UNSIGNED,
  IN p_value_event     BIGINT UNSIGNED,
  IN p_deskribe        MEDIUMTEXT)
BEGIN
  DECLARE v_copy INT DEFAULT 0;
  DECLARE v_own  INT DEFAULT 0;
  DECLARE CONTINUE HANDLER FOR 1062 SET v_copy = 1;  -- ER_DUP_ENTRY: the key is there
  DECLARE EXIT HANDLER FOR SQLEXCEPTION
  BEGIN
    IF v_own = 1 THEN
      ROLLBACK;
    END IF;
    RESIGNAL;
  END;
  IF @@in_transaction = 0 THEN
    START TRANSACTION;
    SET v_own = 1;
  END IF;
  INSERT INTO log_keys (run, serial, written) VALUES (p_run, p_serial, NOW());
  IF v_copy = 0 THEN
    INSERT INTO log_work (date_time_event, user, type_obj, id_obj, num_po, num_event,
                          value_event, deskribe)
    VALUES (p_date_time_event, p_user, p_type_obj, p_id_obj, p_num_po, p_num_event,
            p_value_event, p_deskribe);
    DELETE FROM log_keys WHERE written < NOW() - INTERVAL 30 DAY ORDER BY written LIMIT 2;
  END IF;
  IF v_own = 1 THEN
    COMMIT;
  END IF;
END //

-- Whether a trap is forwarded: any state above 0 locks it (stored as 1), anything else
-- forwards it (0).
CREATE OR REPLACE PROCEDURE Set_Trap_Lock_State(
  IN p_idtraplist INT UNSIGNED,
  IN p_locked     INT)
BEGIN
  UPDATE traplist SET Locked = IF(p_locked > 0, 1, 0) WHERE idtraplist = p_idtraplist;
END //

DELIMITER ;
