-- The media archive: categories, albums, works. RecFlag is last: '0' active, '1' in the recycle bin.
CREATE TABLE Category (
    CategoryID   INTEGER PRIMARY KEY,
    CategoryName VARCHAR(40) NOT NULL,
    Remark       VARCHAR(200),
    RecFlag      CHAR(1) NOT NULL DEFAULT '0'
);

CREATE TABLE Album (
    AlbumID    INTEGER PRIMARY KEY,
    CategoryID INTEGER NOT NULL,
    AlbumName  VARCHAR(80) NOT NULL,
    Artist     VARCHAR(80),
    IssueYear  INTEGER,
    TrackCount INTEGER,
    Price      DOUBLE PRECISION,
    RecFlag    CHAR(1) NOT NULL DEFAULT '0'
);
CREATE INDEX AlbumByCategory ON Album (CategoryID, AlbumID);

CREATE TABLE Work (
    WorkID      INTEGER PRIMARY KEY,
    AlbumID     INTEGER NOT NULL,
    Title       VARCHAR(80) NOT NULL,
    Duration    INTEGER,
    Rating      INTEGER,
    FileSize    INTEGER,
    VideoFile   VARCHAR(260),
    PictureFile VARCHAR(260),
    WebFile     VARCHAR(260),
    TextFile    VARCHAR(260),
    AnimFile    VARCHAR(260),
    Added       DATE,
    RecFlag     CHAR(1) NOT NULL DEFAULT '0'
);
CREATE INDEX WorkByAlbum ON Work (AlbumID, WorkID);

INSERT INTO Category VALUES
    (1, '纪录片', '自然与人文', '0'),
    (2, '音乐', '民乐与流行', '0'),
    (3, '摄影', '风光摄影作品', '0');

INSERT INTO Album VALUES
    (1, 1, '山河岁月', '中央新影', 2015, 4, 58.5, '0'),
    (2, 1, '海洋之歌', '蓝色工作室', 2018, 3, 45.0, '0'),
    (3, 2, '古筝名曲', '王中山', 2009, 5, 32.0, '0'),
    (4, 2, '城市夜曲', '林晓', 2021, 3, 28.8, '0'),
    (5, 3, '四季风光', '摄影协会', 2020, 250, 120.0, '0'),
    (6, 3, '废弃样片', '未知', 2000, 1, 0, '1');

INSERT INTO Work VALUES
    (1, 1, '长江源头', 1520, 5, 20480, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2015-03-01', '0'),
    (2, 1, '黄河之水', 1480, 4, 19800, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2015-03-08', '0'),
    (3, 1, '长城内外', 1610, 5, 21000, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2015-03-15', '0'),
    (4, 1, '江南水乡', 1390, 4, 18700, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2015-03-22', '0'),
    (5, 2, '深蓝', 1200, 3, 15300, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2018-06-01', '0'),
    (6, 2, '珊瑚礁', 1320, 4, 16400, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2018-06-08', '0'),
    (7, 2, '鲸之歌', 1450, 5, 17900, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2018-06-15', '1'),
    (8, 3, '渔舟唱晚', 312, 5, 7300, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2009-01-10', '0'),
    (9, 3, '高山流水', 405, 5, 9500, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2009-01-10', '0'),
    (10, 3, '出水莲', 287, 4, 6700, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2009-01-10', '0'),
    (11, 3, '战台风', 356, 4, 8300, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2009-01-10', '0'),
    (12, 3, '寒鸦戏水', 330, 3, 7700, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2009-01-10', '0'),
    (13, 4, '霓虹', 245, 4, 5700, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2021-09-01', '0'),
    (14, 4, '末班车', 262, 3, 6100, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2021-09-01', '0'),
    (15, 4, '天台', 231, 4, 5400, 'Media/sample.avi', 'Media/sample.png', 'Media/sample.html', 'Media/sample.txt', 'Media/sample.gif', '2021-09-01', '0'),
    (16, 6, '测试样片', 10, 1, 100, '', '', '', '', '', '2000-01-01', '0');

-- Enough photographs in one album to page through (250 rows, pages of 100).
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250)
INSERT INTO Work
SELECT 100 + i, 5, '风光第' || i || '号', 0, 1 + (i % 5), 800 + (i * 37) % 900,
       '', 'Media/sample.png', '', 'Media/sample.txt', '',
       date('2020-01-01', '+' || i || ' days'), '0'
FROM n;
