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
  a += (array[c & 3] << ((v + 2834967009u) & 31));
  [branch] if (((uniforms[3].z / (v | 1)) & 3) != ((~uniforms[0].z) & 3)) {
    u += min(min(v, 2316139537u), 861961212u);
    [branch] if ((((v & uniforms[0].z) ^ (uniforms[3].z >> (2446251266u & 31))) & 1) == 0) {
      [branch] if ((((v + 3191463246u) ^ (v * u)) & 1) == 0) {
        array[(a % (2613349852u | 2)) & 3] = min((c * 280545307u), (firstbithigh(a)));
      } else {
        { uint old; InterlockedMin(slots[id], (uniforms[1].z ^ b), old); c ^= old; }
        [branch] if ((v | 2u) < (reversebits(uniforms[2].z))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = a; a = b; b = t; }
        b ^= (array[a & 3] | (d >> (b & 31)));
      }
      { precise uint t = ((-b) | (a << (65535u & 31))); a ^= t; }
      { uint old; InterlockedExchange(slots[id], max(a, c), old); b ^= old; }
      c += (c + 2u);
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
        u += (max(v, 212496270u) << ((u / (v | 1)) & 31));
        b ^= uniforms[1].z;
        d ^= ((u * 1608967147u) * 1108345964u);
        c = (a - (a % (181628084u | 2)));
      } else {
        b += (max(id, 841006715u) % (3u | 2));
        b ^= texels.Load(int3(uint(int(a) >> (2081023723u & 31)) & 7, (a & d) & 7, 0)).w;
        b += uniforms[min(d, a) & 3].w;
      }
      [forcecase] switch ((u ^ v) & 7) {
      default: {
        b ^= min((firstbithigh(id)), (c ^ c));
        array[min(b, 4098607110u) & 3] = ((u % (a | 2)) >> (1484425121u & 31));
        break;
      }
      case 4: {
        { uint old; InterlockedCompareExchange(slots[id], uint(int(image.SampleLevel(nearest, (float2(b & 7, id & 7) + 0.5) / 8.0, 0).z)), texels.Load(int3(b & 7, d & 7, 0)).z, old); c ^= old; }
        c += (firstbithigh(b));
        break;
      }
      case 7: {
        v ^= (-(firstbithigh(uniforms[1].z)));
        break;
      }
      }
    }
  } else {
    { precise uint t = ((c ^ d) << ((id | uniforms[2].z) & 31)); d = t; }
    d += d;
    [branch] if (((u - 676837001u) & 3) != ((d & 1093168219u) & 3)) {
      { precise uint t = (uint(min(int(a), int(id))) ^ 2591838575u); d += t; }
    } else {
      d += (d * d);
      [branch] if (((id ^ uniforms[1].z) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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
  [forcecase] switch ((id << (id & 31)) & 7) {
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      u = uint(min(int((v | 1606338698u)), int(3834989093u)));
      c ^= array[max(d, uniforms[0].z) & 3];
      v += (i0 / (32u | 1));
    } }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int(i0) < int((i0 ^ i0))) { break; }
      { uint old; InterlockedMin(slots[id], (c + a), old); a ^= old; }
      [branch] if ((((d ^ b) ^ (id >> (v & 31))) & 1) == 0) { break; }
      [branch] if (((uint(max(int(v), int(u))) ^ (i0 * v)) & 1) == 0) {
        [branch] if ((d | 16777215u) < max(a, 1817403906u)) { c = ((id & d) & uint(max(int(b), int(b)))); continue; }
        a = (firstbithigh(array[d & 3]));
        { uint t = c; c = a; a = t; }
      }
    } }
    break;
  }
  case 2: {
    v = (int(uniforms[2].z) >= int((uniforms[2].z & 16777215u)) ? v : (v / (uniforms[3].z | 1)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { uint old; InterlockedExchange(slots[id], (int(id) >= int(id) ? id : a), old); b ^= old; }
    } }
    break;
  }
  case 5: {
    c += uint(min(int(min(a, b)), int((b / (c | 1)))));
    break;
  }
  case 1: {
    { precise uint t = ((b + 3900940965u) < c ? array[id & 3] : array[b & 3]); a += t; }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAdd(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[8], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 28) % 42];
  result[id] = r;
}
