# A branch that leads nowhere: the cellar chapter has no way on.
@novel 3782 title=死路 lead=1
@role 1 林默 lead spine=linmo
@line 0 start=c1

=== r1 第一卷
== c1 门口
雨下得很大。
林默：进去，还是回家？ #door
@choice single
* [in] 下地窖
  goto cellar
* [home] 回家
  reply 林默：明天再说。
@ending all title=回家

== cellar 地窖 branch=cellar
地窖里很黑。
什么也没有。
