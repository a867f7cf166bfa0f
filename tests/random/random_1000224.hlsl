cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uniforms[v & 3].w & 3) != (a & 3)) {
    array[(b % (d | 2)) & 3] = uint(int(texels.Load(int3(b & 7, uniforms[0].z & 7, 0)).y) >> (uint(min(int(uniforms[1].z), int(2463691233u))) & 31));
    b ^= ((d & 146992372u) - (uniforms[3].z << (4294967295u & 31)));
    [branch] if (int(uint(max(int(b), int(a)))) < int((-uniforms[0].z))) {
      { precise uint t = (uint(int(c) >> (2636573156u & 31)) % (31u | 2)); d ^= t; }
      a ^= (firstbithigh(uint(int(image.SampleLevel(nearest, (float2(a & 7, b & 7) + 0.5) / 8.0, 0).w))));
    } else {
      b += (id & c);
      c = a;
      v ^= (v + (uniforms[0].z - v));
      [forcecase] switch (a & 7) {
      default: {
        c = b;
        u = (uint(min(int(uniforms[0].z), int(u))) * uniforms[1].z);
        break;
      }
      case 7: {
        { uint t = a; a = b; b = t; }
        break;
      }
      case 5: {
        { precise uint t = uint(min(int((b | 16u)), int(1484825627u))); b = t; }
        break;
      }
      }
    }
  } else {
    [branch] if (((uint(max(int(uniforms[2].z), int(266969838u))) ^ u) & 1) == 0) {
      { precise uint t = array[(a % (id | 2)) & 3]; c = t; }
      array[b & 3] = uniforms[(b % (id | 2)) & 3].w;
    } else {
      { precise uint t = (u | 2137698901u); c ^= t; }
      { precise uint t = (firstbithigh(uniforms[3].z)); c += t; }
      { uint old; InterlockedAdd(slots[id], (b >> (a & 31)), old); b ^= old; }
      { precise uint t = ((a / (16777215u | 1)) << ((v < v ? u : id) & 31)); c ^= t; }
    }
    [branch] if ((((b ^ c) ^ c) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = a; a = b; b = t; }
        array[(c ^ c) & 3] = (countbits((b * 929438400u)));
      } }
      [branch] if (int(max(a, b)) < int((a ^ 3462218857u))) {
        b ^= a;
        array[(c + b) & 3] = min(max(id, 841006715u), (~b));
        { precise uint t = uint(int((d >> (a & 31))) >> (max(c, 2487938915u) & 31)); d = t; }
      } else {
        b += uniforms[min(d, a) & 3].w;
        array[(c - 65535u) & 3] = (array[id & 3] + (firstbithigh(c)));
      }
      a += max((v + 16777215u), 32u);
      array[min(b, 4098607110u) & 3] = ((u % (a | 2)) >> (1484425121u & 31));
    } else {
      { uint old; InterlockedCompareExchange(slots[id], uint(int(image.SampleLevel(nearest, (float2(b & 7, id & 7) + 0.5) / 8.0, 0).z)), texels.Load(int3(b & 7, d & 7, 0)).z, old); c ^= old; }
      [branch] if (((array[b & 3] ^ max(d, d)) & 1) == 0) {
        { precise uint t = ((-d) % (uniforms[c & 3].w | 2)); d = t; }
        { precise uint t = max((c < d ? id : a), (id << (2u & 31))); c = t; }
      } else {
        { uint old; InterlockedXor(slots[id], uint(int(c) >> (b & 31)), old); d ^= old; }
        array[max(a, 4294967295u) & 3] = (d * (-u));
      }
      a = (uniforms[v & 3].w / (b | 1));
    }
    { precise uint t = uint(max(int((d * c)), int(uint(int(image.SampleLevel(nearest, (float2(id & 7, b & 7) + 0.5) / 8.0, 0).x))))); d ^= t; }
  }
  u = (-uint(int(uniforms[0].z) >> (1891215071u & 31)));
  d = (b ^ (-d));
  c += ((uint(abs(int(id)))) - (d >> (4294967295u & 31)));
  [branch] if (int(b) >= int(uint(min(int(b), int(a))))) {
    d = ((c ^ d) + b);
    v = ((uniforms[3].z + v) % (v | 2));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 33) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMax(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[13], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 29) % 42];
  result[id] = r;
}
