cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += ((b * 3722863548u) / (v | 1));
  [branch] if (int((v >> (id & 31))) < int(c)) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((id >> (4294967295u & 31))) >= int(uniforms[id & 3].w)) {
        a ^= ((c * c) ^ 2u);
        v ^= ((uniforms[1].z << (16u & 31)) << (1458906315u & 31));
        v += (uint(abs(int(uniforms[2].z))));
      }
      { uint t = c; c = a; a = t; }
    } }
    { uint t = a; a = c; c = t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c ^= uint(min(int(i1), int((a | 4015323988u))));
        d += uniforms[(a / (3691397786u | 1)) & 3].w;
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d += ((b % (b | 2)) % ((a | b) | 2));
        u += v;
        { uint t = b; b = c; c = t; }
        v ^= (uniforms[i1 & 3].w * (i1 % (65u | 2)));
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d += (array[b & 3] / (826793737u | 1));
        a ^= ((uniforms[2].z & a) + (uint(abs(int(b)))));
      } }
      [forcecase] switch (uint(max(int(c), int(c))) & 7) {
      case 2: {
        v ^= ((u << (v & 31)) << ((uniforms[1].z >> (16u & 31)) & 31));
        break;
      }
      case 7:
      case 6:
      case 5: {
        a ^= array[(d & 2326823261u) & 3];
        break;
      }
      default: {
        c ^= d;
        break;
      }
      case 0: {
        [branch] if (int((d / (2908058125u | 1))) >= int(d)) { v = (i0 * (u < uniforms[0].z ? i0 : i0)); break; }
        a ^= (id / ((c - id) | 1));
        break;
      }
      }
    } }
    a ^= (((id & 7) < 6 ? d : c) % (1232435970u | 2));
  } else {
    a = (uint(min(int(a), int(a))) / (7u | 1));
    b = uniforms[uint(int(c) >> (a & 31)) & 3].w;
    b ^= uint(int((b + 16u)) >> (4028351081u & 31));
    b = uint(min(int(array[c & 3]), int((uniforms[0].z ^ 3487919806u))));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((a & c) >= uint(int(i0) >> (c & 31))) {
      [branch] if ((id / (a | 1)) < d) { break; }
    } else {
      [branch] if (((i0 * a) & 3) != ((~u) & 3)) { a += (uint(min(int(a), int(id))) >> (513214581u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((c & 3) != (b & 3)) {
        b ^= ((reversebits(a)) << ((a | 607633732u) & 31));
        u = uniforms[(v / (u | 1)) & 3].w;
      } else {
        v += (v % (2463238346u | 2));
      }
    }
    u ^= (i0 << (0u & 31));
  } }
  v ^= min(uniforms[2].z, uniforms[2].z);
  v = u;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((u & i0)) >= int(max(uniforms[3].z, 1058579579u))) { a = (array[b & 3] ^ (c < id ? id : id)); continue; }
    d = (array[id & 3] + 4294967295u);
    [forcecase] switch (id & 7) {
    case 5: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((firstbithigh(u)) >= uint(min(int(uniforms[0].z), int(3324356109u)))) { d += ((id & 7) < 1 ? (b | 3382924004u) : (uint(abs(int(d))))); continue; }
        c += (firstbitlow(((id & 7) < 3 ? id : id)));
      } }
      a ^= min((c / (64u | 1)), (b >> (a & 31)));
      break;
    }
    case 0:
    case 6: {
      [branch] if (int((int(v) < int(v) ? v : uniforms[0].z)) < int((v * i0))) { a ^= ((id & 7) < 3 ? (c >> (1538319988u & 31)) : (reversebits(a))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c ^= (array[id & 3] ^ 2061642530u);
      break;
    }
    default:
    case 7: {
      [branch] if ((id & 7) < 4) {
        a = c;
        array[(c + 16u) & 3] = (uint(int(d) >> (3899019951u & 31)) * uint(min(int(c), int(4235457887u))));
        v += (-(v < u ? v : v));
        b = texels.Load(int3(uint(min(int(a), int(7u))) & 7, (b >> (d & 31)) & 7, 0)).y;
      }
      [branch] if ((i0 & v) >= uniforms[v & 3].w) { b += ((id & 3) != ((b & 888130189u) & 3) ? id : (id << (a & 31))); break; }
      break;
    }
    case 4: {
      [branch] if ((d % (b | 2)) < (d >= a ? id : v)) {
        v += ((u / (i0 | 1)) + uint(min(int(v), int(v))));
        [branch] if ((uniforms[3].z - 3598229529u) < texels.Load(int3(v & 7, i0 & 7, 0)).y) { a += min(uniforms[1].z, 3042358837u); break; }
        array[(d >> (3231446942u & 31)) & 3] = ((b + uniforms[0].z) >> ((d >= c ? b : u) & 31));
      } else {
        [branch] if (max(id, d) >= (id * 3480908487u)) { break; }
        u = max((uniforms[0].z % (4114333439u | 2)), uint(min(int(uniforms[1].z), int(31u))));
        a ^= ((id / (id | 1)) * (-i0));
        u ^= (uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).z)) < uint(int(uniforms[1].z) >> (2039155258u & 31)) ? uniforms[i0 & 3].w : uint(int(i0) >> (v & 31)));
      }
      break;
    }
    }
    d ^= d;
  } }
  b = b;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
