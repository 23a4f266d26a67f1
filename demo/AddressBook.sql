-- The address book: groups, then contacts. RecFlag is last: '0' active, '1' in the recycle bin.
CREATE TABLE ContactGroup (
    GroupID   INTEGER PRIMARY KEY,
    GroupName VARCHAR(40) NOT NULL,
    Remark    VARCHAR(200),
    RecFlag   CHAR(1) NOT NULL DEFAULT '0'
);

CREATE TABLE Contact (
    ContactID INTEGER PRIMARY KEY,
    GroupID   INTEGER NOT NULL,
    Name      VARCHAR(40) NOT NULL,
    Sex       VARCHAR(2),
    Birthday  DATE,
    Mobile    VARCHAR(20),
    Email     VARCHAR(80),
    Homepage  VARCHAR(120),
    QQ        VARCHAR(16),
    FavColor  INTEGER,
    Address   VARCHAR(200),
    RecFlag   CHAR(1) NOT NULL DEFAULT '0'
);
CREATE INDEX ContactByGroup ON Contact (GroupID, ContactID);

INSERT INTO ContactGroup VALUES
    (1, '家人', '直系亲属', '0'),
    (2, '同事', '软件部与测试部', '0'),
    (3, '同学', '大学同班', '0'),
    (4, '客户', '重要客户', '0'),
    (5, '旧联系人', '已不再联系', '1');

-- Colours are stored as 0x00BBGGRR integers.
INSERT INTO Contact VALUES
    (1, 1, '王建国', '男', '1958-03-12', '13800000001', 'jianguo.wang@example.com', 'http://www.example.com/wang', '10001', 255, '北京市海淀区学院路1号', '0'),
    (2, 1, '李秀英', '女', '1961-07-28', '13800000002', 'xiuying.li@example.com', '', '10002', 16711680, '北京市海淀区学院路1号', '0'),
    (3, 1, '王小明', '男', '1988-11-05', '13800000003', 'xiaoming.wang@example.com', 'http://blog.example.com/xm', '10003', 32768, '上海市浦东新区世纪大道8号', '0'),
    (4, 2, '张伟', '男', '1985-01-19', '13900000004', 'wei.zhang@example.org', 'http://www.example.org', '20004', 8388736, '深圳市南山区科技园', '0'),
    (5, 2, '刘洋', '女', '1990-06-30', '13900000005', 'yang.liu@example.org', '', '20005', 65535, '深圳市南山区科技园', '0'),
    (6, 2, '陈静', '女', '1987-09-09', '13900000006', 'jing.chen@example.org', '', '20006', 16776960, '广州市天河区体育西路', '0'),
    (7, 2, '赵磊', '男', '1983-12-01', '13900000007', 'lei.zhao@example.org', '', '20007', 0, '广州市天河区体育西路', '1'),
    (8, 3, '孙丽', '女', '1989-04-15', '13700000008', 'li.sun@example.net', 'http://sunli.example.net', '30008', 12632256, '南京市鼓楼区中山路', '0'),
    (9, 3, '周杰', '男', '1989-02-22', '13700000009', 'jie.zhou@example.net', '', '30009', 128, '杭州市西湖区文三路', '0'),
    (10, 3, '吴芳', '女', '1990-08-08', '13700000010', 'fang.wu@example.net', '', '30010', 8421504, '成都市武侯区人民南路', '0'),
    (11, 4, '郑经理', '男', '1975-05-05', '13600000011', 'manager.zheng@example.com', 'http://corp.example.com', '40011', 16711935, '天津市和平区南京路', '0'),
    (12, 4, '钱女士', '女', '1980-10-10', '13600000012', 'qian@example.com', '', '40012', 32896, '重庆市渝中区解放碑', '0'),
    (13, 5, '旧同事', '男', '1970-01-01', '13500000013', 'old@example.com', '', '50013', 0, '', '0');
