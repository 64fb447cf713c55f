# A branch point the server decides by the choice before it, and a retry
# choice whose tried option is greyed when the node comes round again.
@novel 3782 title=岔路之书 lead=1
@role 1 林默 lead
@line 0 start=c1

=== r1 第一卷 路
== c1 路口
路口分成两条。 #fork
@choice single
* [left] 走左边
  reply 你走向左边。
* [right] 走右边
  reply 你走向右边。
@branchpoint side if=chose:fork.left
又回到了大路。 #back
门是锁着的。 #locked
@choice retry
* [knock] 敲门
  reply 没有人应。
  goto c1
* [push] 推门
  reply 门开了。
门后是一间空屋。 #room
@ending all title=终 intro=完。

== side 小路 branch=side
小路上开满了花。 #flowers
@next c1 at=back
